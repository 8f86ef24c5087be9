/* CPU load from /proc/stat, stacked: user (green), + system (yellow), + I/O wait (red), in % */
/* Each run compares the counters of /proc/stat with those of the run before, kept in
   KYMR.USER. Series 1 is the user time, series 2 adds the system time and series 3 adds the
   time spent waiting for I/O, so that the filled graph shows the three parts stacked (series
   1 is drawn on top). The text shows the total load, the tooltip the parts. No variable of
   the script may be named like a tail of KYMR. (USER, TEXT, ...): REXX would put its value
   in the place of the tail. */
numeric digits 20
file = '/proc/stat'
line = linein(file)
call stream file, 'C', 'CLOSE'
parse var line label userTicks nice system idle iowait irq softirq steal .
if label \== 'cpu' then exit

busyUser = userTicks + nice
busySystem = system + irq + softirq + steal
total = busyUser + busySystem + idle + iowait

parse var kymr.user lastUser lastSystem lastWait lastTotal .
kymr.user = busyUser busySystem iowait total
if \datatype(lastTotal, 'W') then exit         /* first run: nothing to compare yet */
elapsed = total - lastTotal
if elapsed <= 0 then exit

pctUser = (busyUser - lastUser) * 100 % elapsed
pctSystem = (busySystem - lastSystem) * 100 % elapsed
pctWait = (iowait - lastWait) * 100 % elapsed
pctIdle = 100 - pctUser - pctSystem - pctWait

kymr.1 = pctUser
kymr.2 = pctUser + pctSystem
kymr.3 = pctUser + pctSystem + pctWait
kymr.text = 'CPU' (pctUser + pctSystem + pctWait) || '%'
kymr.tooltip = 'CPU: user' pctUser || '%, system' pctSystem || '%, I/O wait',
               pctWait || '%, idle' pctIdle || '%'
