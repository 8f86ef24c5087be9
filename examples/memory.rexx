/* Memory and swap use from /proc/meminfo, in %: memory in use (blue), swap in use (orange) */
/* "In use" is what the kernel cannot hand out at once: MemTotal minus MemAvailable. Swap is
   series 1, drawn on top, because it is usually the smaller of the two. */
numeric digits 20
file = '/proc/meminfo'
info. = 0
do forever
    line = linein(file)
    if stream(file, 'S') \= 'READY' then leave
    parse var line key ':' amount .
    key = translate(key)
    info.key = amount                              /* kB */
end
call stream file, 'C', 'CLOSE'

memTotal = info.MemTotal
memUsed = memTotal - info.MemAvailable
swapTotal = info.SwapTotal
swapUsed = swapTotal - info.SwapFree
if memTotal = 0 then exit

memPct = memUsed * 100 % memTotal
swapPct = 0
if swapTotal > 0 then swapPct = swapUsed * 100 % swapTotal

kymr.2 = memPct
kymr.color2 = '4080FF'
kymr.1 = swapPct
kymr.color1 = 'FF8000'
kymr.text = 'Mem' memPct || '%'
kymr.tooltip = 'Memory' MiB(memUsed) 'of' MiB(memTotal) 'MiB in use,',
               'swap' MiB(swapUsed) 'of' MiB(swapTotal) 'MiB,',
               'cache' MiB(info.Cached + info.Buffers) 'MiB'
exit

MiB: return arg(1) % 1024
