At a party, do you
talk with many people, strangers included
keep to the few friends you know





Is it worse to
have your head in the clouds
be in a rut

