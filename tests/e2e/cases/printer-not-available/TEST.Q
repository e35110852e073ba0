After a busy week, a free evening is best spent...
out with a group of people, wherever the plans lead
at home, alone or with one close friend

When you read the instructions for something new, you...
follow them step by step, in order
skim them for the general idea and then improvise

Which kind of teacher do you learn more from?
One who gives clear facts and worked examples
One who explores big ideas and open questions

When two friends quarrel and ask you who is right, you...
tell them plainly which side you think is right
help them make peace without taking sides

When you face a hard decision, you rely more on...
weighing up the pros and cons
what feels right for you and the people involved

When you start your working day, you...
know what you will do and in what order
see what comes up and deal with it as it comes

Your desk or work space is usually...
tidy, with things kept in their places
covered with whatever you are working on

In a new job, you usually meet your colleagues by...
introducing yourself to many of them in the first days
getting to know a few of them well over time

When you tell a friend about a trip, you mostly talk about...
what you saw, ate and did, in some detail
the mood of the place and what it made you think about

Which do you trust more?
What you have seen work in practice
A hunch that something could work better

In a disagreement, what matters more to you?
Getting to the correct answer
Keeping things on good terms

A friend is late paying back money you lent. You would...
remind them clearly of the date you agreed
wait, rather than strain the friendship

With a deadline weeks away, you...
start early and work through it steadily
work best in a burst as the date comes close

When you shop for food, you...
bring a list and stick to it
see what looks good and decide there

When you have a problem to think through, you prefer to...
talk it over with someone and think out loud
work it out quietly on your own first

When you cook a dish for the first time, you...
measure everything as the recipe says
take the recipe as a starting point and experiment

When you think about the future, you focus on...
what is likely, given how things are now
what might be possible if things change

Someone on your team keeps making mistakes. You would first...
look at what is going wrong and how to fix it
ask how they are doing and whether something is up

Which would please you more to hear about yourself?
That you always think things through
That you always make people feel welcome

Which do you find more uncomfortable?
Leaving a decision open for a long time
Being tied to a decision too early

On a day off, you would rather...
have a rough plan of what to do
wake up and see what you feel like doing

At a party where you know only the host, you tend to...
start conversations with people you have not met
stay near the host or with one small group

At work, you are more interested in...
how things are done now and how to do them well
how things could be done differently in the future

When someone gives you directions, you prefer...
street names, landmarks and distances
a rough sketch of where things lie

When a rule at work is hard on one person, you would...
apply it the same way to everyone
make an exception for that person's situation

When you watch two people debate, you pay more attention to...
whether each argument holds together
how the speakers treat each other

When a plan suddenly changes, you usually feel...
keen to have a new plan in place soon
open to whatever happens instead

How do you handle the chores at home?
On a regular schedule
When they need doing, or when you feel like it

Which do you find more tiring?
A whole day working alone without talking to anyone
A whole day of meetings and conversations

You are more drawn to people who are...
practical and down to earth
imaginative and full of new ideas

When you look at a painting, you first notice...
the colours, the brushwork and what is shown
what it might mean or what it reminds you of

When choosing a place to live, what weighs more with you?
A careful comparison of the costs and benefits
Being near the people you care about

When giving feedback, you think it is better to be...
direct, even if it stings a little
tactful, even if the point comes across softer

When you work on a project, you prefer to...
finish one part before starting the next
move between parts as ideas come to you

When you play a game with friends, you prefer to...
agree on all the rules before you start
make up some of the rules as you play

On a long train ride, you would rather...
chat with the person sitting next to you
enjoy the time with your own thoughts

When you learn a new skill, you prefer to...
work on the basics until they are solid
grasp the principles and work out the rest

In a conversation, you enjoy most...
swapping news and practical tips
exploring ideas and theories

When you hear news of a disaster, you first think about...
what caused it and how it could be prevented
the people affected and what they are going through

When you buy something expensive, you decide mostly by...
comparing features and prices side by side
how you feel about it and what it means to you

When you arrange to meet friends, you like to...
fix the time and place well in advance
keep it loose and settle it on the day

When you pack for a trip, you...
make a list and pack a few days before
put things in a bag shortly before you leave

In a group discussion, you usually...
speak up early and shape your ideas as you talk
listen first and speak once your view is clear

When you rearrange a room, you start from...
the space, money and furniture you have
a picture of how it could look in the end

Which comes to you more naturally?
Remembering exact facts and figures
Seeing links between things that seem unrelated

In a group decision, it matters more to you that...
the best option wins, even if some are unhappy
everyone can live with the outcome

When a friend tells you about a problem, you tend to...
help them find a way to solve it
listen and show that you understand

When you study a subject, you prefer...
a set course with clear stages
to follow whatever catches your interest

When a group cannot decide where to eat, you...
suggest a place so that it is settled
enjoy looking at a few more options first

When you learn something exciting, your first impulse is to...
tell someone about it right away
think it over by yourself for a while

When you compare two job offers, you look first at...
the pay, the hours and the daily tasks
where each one could lead in a few years

Which kind of puzzle do you enjoy more?
A jigsaw, where every piece has its place
A riddle, where the answer needs a leap

Which would bother you more?
Being seen as careless in your reasoning
Being seen as cold towards others

When you judge a film or a book, you go mostly by...
how well it is made and whether it makes sense
how it moved you and what it said to you

How do you manage your money from month to month?
With a budget that you follow
By keeping an eye on it as you go

Which gives you more satisfaction?
Getting something finished and done with
Starting something new and open-ended

Your friends would more likely describe you as...
outgoing and easy to approach
reserved until you know people well

When you hear a new idea at work, your first question is...
How would this work in practice?
What else could this lead to?

In a city you have not seen before, what draws you most?
The sights, sounds and tastes of the place
Imagining what life there is like for the people

When choosing someone for a job, you favour the one who...
has the strongest record and skills
would fit best with the people on the team

When friends share a bill, you prefer to...
split it by what each person had
split it evenly so that no one has to keep count

Lists of things to do are, for you...
a daily habit you rely on
something you make now and then, if at all

When you move to a new home, you would...
plan every step weeks ahead
sort things out as the day draws near

You work best in...
a lively shared space with people around
a quiet room where you can close the door

When you explain something, you usually...
give one concrete example after another
use comparisons and images to get the idea across

Which describes you better?
Noticing the details that others miss
Noticing the patterns that others miss

You most value a leader who is...
fair and consistent with everyone
caring and attentive to each person

When a mistake of yours upsets someone, you first...
work out what went wrong so it will not happen again
make sure they feel better before anything else

Which do you say more often?
Let's settle it now.
Let's wait and see.

At the end of a day, you feel better when...
everything went the way you planned
something happened that you did not expect

