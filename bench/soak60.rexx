/* soak60.rexx: a sampling script of 60 lines that exercises what keeps the interpreter's
   memory busy: counted and conditional DO loops, stems, string functions, PARSE, INTERPRET,
   an internal procedure, and a value kept in KYMR.USER between runs. */
parse arg handle
parse var kymr.user runs total .
if runs = '' then do
  runs = 0
  total = 0
end
runs = runs + 1
/* A stem of words, filled and read back. */
words = 'alpha beta gamma delta epsilon zeta eta theta iota kappa'
do i = 1 to words(words)
  w.i = word(words, i)
end
w.0 = words(words)
joined = ''
do i = w.0 to 1 by -1
  joined = joined || left(w.i, 3)
end
/* String work: reverse, translate, counting characters. */
text = reverse(joined)
text = translate(text, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
vowels = 0
do j = 1 to length(text)
  if pos(substr(text, j, 1), 'AEIOU') > 0 then vowels = vowels + 1
end
/* A table of squares in a stem indexed by names. */
do k = 1 to 12
  key = 'K' || k
  sq.key = k * k
end
sum = 0
do k = 1 to 12
  key = 'K' || k
  sum = sum + sq.key
end
/* A loop that ends on a condition. */
n = 27
steps = 0
do while n <> 1
  if n // 2 = 0 then n = n % 2
  else n = 3 * n + 1
  steps = steps + 1
end
/* A procedure call and an INTERPRET. */
mean = average(sum, 12)
interpret 'half = ' sum '/ 2'
total = total + vowels
/* What the widget shows. */
kymr.1 = vowels * 5
kymr.2 = steps // 100
kymr.3 = runs // 100
kymr.text = format(mean, , 1) half
kymr.tooltip = 'runs' runs 'steps' steps 'text' text
kymr.user = runs total
exit
average: procedure
  parse arg s, count
  return s / count
