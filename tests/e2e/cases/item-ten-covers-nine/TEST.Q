At a party, do you
talk with many people, strangers included
keep to the few friends you know

Are you more
realistic than speculative
speculative than realistic

Is it worse to
have your head in the clouds
be in a rut

Are you more impressed by
principles
emotions

Are you drawn more to the
convincing
touching

Do you prefer to work
to deadlines
just whenever

Do you tend to choose
rather carefully
somewhat impulsively

At parties do you
stay late, with increasing energy
leave early, with decreased energy

Are you more attracted to
sensible people
imaginative people

Are you more interested in
what is actual
what is possible

