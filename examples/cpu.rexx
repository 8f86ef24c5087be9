/* CPU load from /proc/stat, stacked: user (green), + system (yellow), + I/O wait (red), in % */
/* Each run compares the counters of /proc/stat with those of the run before, kept in
   KYMR.USER with the percentages last shown. Series 1 is the user time, series 2 adds the
   system time and series 3 adds the time spent waiting for I/O, so that the filled graph
   shows the three parts stacked (series 1 is drawn on top). The text shows the total load,
   the tooltip the parts. No variable of the script may be named like a tail of KYMR. (USER,
   TEXT, ...): REXX would put its value in the place of the tail. */
numeric digits 20
file = '/proc/stat'
line = linein(file)
call stream file, 'C', 'CLOSE'
parse var line label userTicks nice system idle iowait irq softirq steal .
if label \== 'cpu' then exit

busyUser = userTicks + nice
busySystem = system + irq + softirq + steal
total = busyUser + busySystem + idle + iowait

parse var kymr.user lastUser lastSystem lastWait lastTotal pctUser pctSystem pctWait .
elapsed = 0
if datatype(lastTotal, 'W') then elapsed = total - lastTotal
if elapsed > 0 then do
    pctUser = (busyUser - lastUser) * 100 % elapsed
    pctSystem = (busySystem - lastSystem) * 100 % elapsed
    pctWait = (iowait - lastWait) * 100 % elapsed
    kymr.user = busyUser busySystem iowait total pctUser pctSystem pctWait
end
else if \datatype(pctWait, 'W') then do          /* first run: nothing to compare yet */
    kymr.user = busyUser busySystem iowait total
    kymr.text = 'CPU'
    kymr.tooltip = 'CPU: measuring'
    exit
end
/* Otherwise the counters have not moved since the last run: its figures are shown again. */

kymr.1 = pctUser
kymr.2 = pctUser + pctSystem
kymr.3 = pctUser + pctSystem + pctWait
kymr.text = 'CPU' (pctUser + pctSystem + pctWait) || '%'
kymr.tooltip = 'CPU: user' pctUser || '%, system' pctSystem || '%, I/O wait',
               pctWait || '%, idle' 100 - pctUser - pctSystem - pctWait || '%'
