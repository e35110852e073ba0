When you meet someone for the first time, do you start talking or wait
I usually start
I usually wait

Is it worse to
have your head in the clouds
be in a rut

