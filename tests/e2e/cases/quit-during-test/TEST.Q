Do you like parties?
Yes, very much
Not really

Do you plan ahead?
Always
Rarely

