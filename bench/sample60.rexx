/* sample60.rexx: a sampling script of the usual size: load, memory and uptime of the
   machine from /proc, three samples, colours, a text and a tooltip for the widget. */
numeric digits 12
parse arg handle
/* Load average of the last minute, in hundredths. */
f = '/proc/loadavg'
line = linein(f)
call stream f, 'c', 'close'
parse var line load1 load5 load15 tasks .
parse var tasks running '/' total
load = trunc(load1 * 100)
/* Memory: total and available, in kB. */
f = '/proc/meminfo'
memTotal = 0
memAvail = 0
memFree = 0
do i = 1 to 5 while lines(f) > 0
  parse value linein(f) with key ':' value unit .
  select
    when key = 'MemTotal' then memTotal = value
    when key = 'MemAvailable' then memAvail = value
    when key = 'MemFree' then memFree = value
    otherwise nop
  end
end
call stream f, 'c', 'close'
if memTotal > 0 then used = 100 - trunc(memAvail * 100 / memTotal)
else used = 0
/* Uptime in days, hours and minutes. */
f = '/proc/uptime'
parse value linein(f) with up idle .
call stream f, 'c', 'close'
up = trunc(up)
days = up % 86400
hours = (up // 86400) % 3600
minutes = (up // 3600) % 60
/* Running tasks in percent of all. */
if total > 0 then share = trunc(running * 100 / total)
else share = 0
/* The samples and their colours. */
kymr.1 = min(load, 100)
kymr.2 = used
kymr.3 = share
if load > 90 then kymr.color1 = 'FF0000'
else if load > 50 then kymr.color1 = 'FFFF00'
else kymr.color1 = '00FF00'
kymr.color2 = '00C0FF'
kymr.color3 = 'C000C0'
/* Background turns dark red while memory is short. */
if used > 90 then kymr.background = '400000'
/* Text and tooltip. */
kymr.text = format(load1, , 2) used'%'
kymr.foreground = 'FFFFFF'
tip = 'Load' load1 load5 load15 '| Memory' used'% of' memTotal % 1024 'MB'
tip = tip '| Up' days'd' right(hours, 2, '0')':'right(minutes, 2, '0')
kymr.tooltip = tip
/* Keep the number of runs for the next one. */
if datatype(kymr.user, 'W') then kymr.user = kymr.user + 1
else kymr.user = 1
return
