At a party, do you
talk with many people, strangers included
keep to the few friends you know

Are you more
realistic than speculative
speculative than realistic

