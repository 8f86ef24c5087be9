/* Network traffic from /proc/net/dev in KB/s: receive (green), transmit (yellow); AUTOSCALE */
/* Sums every interface but the loopback. The byte counters and the time of the last run are
   kept in KYMR.USER. The samples are KB/s, so give the widget AUTOSCALE=1 (desktop.bar does)
   to scale the graph to the busiest moment in view; without it the graph is cut at 100 KB/s. */
numeric digits 20
file = '/proc/net/dev'
received = 0
sent = 0
names = ''
do forever
    line = linein(file)
    if stream(file, 'S') \= 'READY' then leave
    if pos(':', line) = 0 then iterate              /* the two heading lines */
    parse var line name ':' rxBytes . . . . . . . txBytes .
    name = strip(name)
    if name == 'lo' then iterate
    received = received + rxBytes
    sent = sent + txBytes
    names = names name
end
call stream file, 'C', 'CLOSE'

parse value time('L') with hh ':' mm ':' ss
now = date('B') * 86400 + hh * 3600 + mm * 60 + ss

parse var kymr.user lastReceived lastSent lastTime .
kymr.user = received sent now
if \datatype(lastTime, 'N') then exit           /* first run: nothing to compare yet */
seconds = now - lastTime
if seconds <= 0 | received < lastReceived | sent < lastSent then exit

rxRate = (received - lastReceived) / seconds         /* bytes per second */
txRate = (sent - lastSent) / seconds
kymr.1 = format(rxRate / 1024, , 0)
kymr.2 = format(txRate / 1024, , 0)
kymr.text = 'R' Rate(rxRate) 'T' Rate(txRate)
kymr.tooltip = 'Receive' Rate(rxRate) || '/s, transmit' Rate(txRate) || '/s (' || strip(names) || ')'
exit

/* A rate in bytes per second, short: 850B, 12.3K, 4.5M */
Rate: procedure
    parse arg bytes
    if bytes < 1000 then return format(bytes, , 0) || 'B'
    if bytes < 1000 * 1024 then return format(bytes / 1024, , 1) || 'K'
    return format(bytes / (1024 * 1024), , 1) || 'M'
