/* Load average from /proc/loadavg: 1 (green), 5 (yellow) and 15 (red) minutes, % of the CPUs */
/* The text shows one of the three averages, or the running and total tasks; which one is
   kept in KYMR.USER, where the double-click script loadavg.dblclk puts it (desktop.bar
   gives the widget that script as its DBLCLK). */
numeric digits 12
file = '/proc/loadavg'
line = linein(file)
call stream file, 'C', 'CLOSE'
parse var line load1 load5 load15 tasks .
if \datatype(load15, 'N') then exit

cpus = 0
stat = '/proc/stat'
do forever
    line = linein(stat)
    if stream(stat, 'S') \= 'READY' then leave
    if left(line, 3) == 'cpu' & datatype(substr(word(line, 1), 4), 'W') then cpus = cpus + 1
end
call stream stat, 'C', 'CLOSE'
if cpus = 0 then cpus = 1

kymr.1 = format(load1 * 100 / cpus, , 0)
kymr.2 = format(load5 * 100 / cpus, , 0)
kymr.3 = format(load15 * 100 / cpus, , 0)

select
    when kymr.user == 'tasks' then kymr.text = 'Tasks' tasks
    when kymr.user == '5' then kymr.text = 'Load 5m' load5
    when kymr.user == '15' then kymr.text = 'Load 15m' load15
    otherwise kymr.text = 'Load 1m' load1
end
kymr.tooltip = 'Load' load1 load5 load15 'on' cpus 'CPUs; running/total tasks' tasks
