// options.cpp: parsing of kymobar's command line and its usage text.
#include "options.h"

#include "memlimit.h"
#include "safefile.h"
#include "scale.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace host {

namespace {

// Turns the arguments into a filled Options and holds the text for --help. ParseOptions walks argv
// once, looks each option up in OptionTable, gets its value as the row's arity demands, and hands
// it to the row's setter, which checks and stores it. The headless rules that join several options
// are checked after the loop. The first mistake stops the walk, and what was stored before it
// stays in the Options. MakePathsAbsolute is a separate step on the parsed result.
bool ParseMs(const char *text, unsigned long &value) {
    // strtoull skips leading blanks and takes a sign, turning "-1" into a huge number, so the
    // first character must be a digit. This also refuses an empty text.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char *end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    // The whole text must be used, so "500ms" is refused. The bound of 4294967295 lets callers
    // cast to uint32_t and fits unsigned long even where that has 32 bits.
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<unsigned long>(v);
    return true;
}

// "MS", "MS,MS" or "MS,MS,SIZE": the sampling and the double-click limit, and the memory limit
// (memlimit.h). One value leaves the double-click limit at its default, except 0, which turns
// both off; without a third part the memory limit stays as it is.
bool ParseScriptLimit(const std::string &text, uint32_t &sampling, uint32_t &dblClk,
                      uint64_t &memory) {
    const size_t comma = text.find(',');
    // Searched only when there is a first comma: npos + 1 would wrap to 0 and start the search
    // over.
    const size_t second = comma == std::string::npos ? comma : text.find(',', comma + 1);
    unsigned long a = 0, b = 0;
    // Starts as the current limit, so that storing it at the end changes nothing when there is no
    // third part.
    uint64_t bytes = memory;
    // With no comma, substr(0, npos) is the whole text. The parts are parsed into locals first, so
    // a bad later part leaves the three outputs as they were.
    if (!ParseMs(text.substr(0, comma).c_str(), a))
        return false;
    if (comma != std::string::npos &&
        !ParseMs(text.substr(comma + 1, second == std::string::npos ? second : second - comma - 1)
                     .c_str(),
                 b))
        return false;
    // Takes all that follows the second comma, so a fourth part as in "1,2,3M,4" ends up in the
    // size and is refused there.
    if (second != std::string::npos && !ParseMemoryLimit(text.substr(second + 1), bytes))
        return false;
    sampling = static_cast<uint32_t>(a);
    // "5000" gives sampling 5000 and keeps dblClk, "0" gives 0 for both, and "0,8000" turns off
    // only the sampling limit.
    dblClk = comma != std::string::npos ? static_cast<uint32_t>(b) : a == 0 ? 0 : dblClk;
    memory = bytes;
    return true;
}

// How an option takes its argument.
enum class Arity {
    Flag,     // none
    Single,   // one value, the option at most once
    Repeated, // one value each time, as often as given
    Optional  // as Single, but alone (at the end, or before another option) it takes none
};

// Stores an option's value; false with a message in `error` when the value is not valid.
using Setter = bool (*)(Options &o, const std::string &value, std::string &error);

// ParseOptions has no code for single options, so a new one takes a row in the table, a field in
// Options and its lines in UsageText.
struct OptionRow {
    const char *name;
    Arity arity;
    // Gets an empty string for a flag and for an Optional given alone; otherwise the value is
    // never empty, since ParseOptions refuses that first.
    Setter set;
};

// The field is named by macro because Setter is a plain function pointer: a lambda converts to one
// only when it captures nothing, so it could not carry the field along.
#define KYMO_TEXT_OPTION(field)                                                                    \
    [](Options &o, const std::string &v, std::string &) {                                          \
        o.field = v;                                                                               \
        return true;                                                                               \
    }
#define KYMO_FLAG_OPTION(field)                                                                    \
    [](Options &o, const std::string &, std::string &) {                                           \
        o.field = true;                                                                            \
        return true;                                                                               \
    }

// Every option of the bar, one row each.
const OptionRow OptionTable[] = {
    {"--help", Arity::Flag, KYMO_FLAG_OPTION(help)},
    {"-h", Arity::Flag, KYMO_FLAG_OPTION(help)},
    {"--version", Arity::Flag, KYMO_FLAG_OPTION(version)},
    {"--scenario-help", Arity::Flag, KYMO_FLAG_OPTION(scenarioHelp)},
    {"--headless", Arity::Flag, KYMO_FLAG_OPTION(headless)},
    {"--backend", Arity::Single,
     [](Options &o, const std::string &v, std::string &error) {
         if (v == "headless") {
             // A backend of headless is kept as the flag, not as text, so the checks after the
             // loop see it just like --headless.
             o.headless = true;
         } else if (v == "x11" || v == "wayland") {
             o.backend = v;
         } else {
             error = "option --backend needs x11, wayland or headless, not '" + v + "'";
             return false;
         }
         return true;
     }},
    {"--realtime", Arity::Flag, KYMO_FLAG_OPTION(realtime)},
    {"--stats", Arity::Flag, KYMO_FLAG_OPTION(stats)},
    {"--log-runs", Arity::Flag, KYMO_FLAG_OPTION(logRuns)},
    {"--duration", Arity::Single,
     [](Options &o, const std::string &v, std::string &error) {
         if (!ParseMs(v.c_str(), o.durationMs)) {
             error = "option --duration needs a number of milliseconds, not '" + v + "'";
             return false;
         }
         // Lets a given --duration 0 be told from none, as durationMs is 0 in both cases.
         o.hasDuration = true;
         return true;
     }},
    {"--snapshot", Arity::Single, KYMO_TEXT_OPTION(snapshot)},
    {"--log", Arity::Single, KYMO_TEXT_OPTION(log)},
    {"--bar", Arity::Single, KYMO_TEXT_OPTION(bar)},
    {"-c", Arity::Single, KYMO_TEXT_OPTION(bar)}, // as conky, polybar and Waybar take it
    {"--check", Arity::Optional,
     [](Options &o, const std::string &v, std::string &error) {
         o.check = true;
         if (!v.empty() && !o.bar.empty() && o.bar != v) {
             error = "option --check names another bar file than --bar";
             return false;
         }
         if (!v.empty())
             o.bar = v;
         return true;
     }},
    {"--scenario", Arity::Single, KYMO_TEXT_OPTION(scenario)},
    {"--plugins", Arity::Single, KYMO_TEXT_OPTION(plugins)},
    {"--class", Arity::Single, KYMO_TEXT_OPTION(className)},
    {"--export", Arity::Single, KYMO_TEXT_OPTION(exportDir)},
    {"--codepage", Arity::Single,
     [](Options &o, const std::string &v, std::string &error) {
         // The comparisons read what ParseMs has just stored, so the call must stay first; when it
         // fails, the || chain ends before them.
         if (!ParseMs(v.c_str(), o.codePage) ||
             (o.codePage != 437 && o.codePage != 850 && o.codePage != 1208)) {
             error = "option --codepage needs 437, 850 or 1208, not '" + v + "'";
             return false;
         }
         return true;
     }},
    {"--script-limit", Arity::Single,
     [](Options &o, const std::string &v, std::string &error) {
         if (!ParseScriptLimit(v, o.scriptLimitMs, o.dblClkLimitMs, o.memoryLimitBytes)) {
             error = "option --script-limit needs milliseconds MS or MS,MS, or MS,MS,SIZE "
                     "with a memory size (256M), not '" +
                     v + "'";
             return false;
         }
         o.hasScriptLimit = true;
         // A text with more than two commas has failed above, so two commas mean exactly that a
         // size was given, even one equal to the default as in "2000,10000,256M".
         o.hasMemoryLimit = std::count(v.begin(), v.end(), ',') == 2;
         return true;
     }},
    {"--position", Arity::Single,
     [](Options &o, const std::string &v, std::string &error) {
         if (v != "top" && v != "bottom") {
             error = "option --position needs top or bottom, not '" + v + "'";
             return false;
         }
         o.position = v;
         return true;
     }},
    {"--monitor", Arity::Single, KYMO_TEXT_OPTION(monitor)},
    {"--scale", Arity::Single,
     [](Options &o, const std::string &v, std::string &error) {
         if (!ParseScale(v, o.scale)) {
             error = "option --scale needs 0 or a number from 0.5 to 4 (2, 1.5), not '" + v + "'";
             return false;
         }
         return true;
     }},
    {"--monitors", Arity::Optional,
     [](Options &o, const std::string &v, std::string &) {
         if (v.empty())
             o.listMonitors = true;
         else
             o.monitors = v;
         return true;
     }},
    {"--settings", Arity::Single,
     [](Options &o, const std::string &v, std::string &error) {
         unsigned long n = 0;
         // Limited to 2147483647 so that the number fits a signed 32-bit long; a negative one
         // cannot pass ParseMs, which leaves -1 free to mean none.
         if (!ParseMs(v.c_str(), n) || n > 0x7FFFFFFF) {
             error = "option --settings needs a widget number, not '" + v + "'";
             return false;
         }
         o.settingsWidget = static_cast<long>(n);
         return true;
     }},
    {"--click", Arity::Single,
     [](Options &o, const std::string &v, std::string &error) {
         unsigned long n = 0;
         if (!ParseMs(v.c_str(), n) || n > 0x7FFFFFFF) {
             error = "option --click needs a widget number, not '" + v + "'";
             return false;
         }
         o.clickWidget = static_cast<long>(n);
         return true;
     }},
    {"--hide-helper", Arity::Repeated,
     [](Options &o, const std::string &v, std::string &) {
         o.hiddenHelpers.push_back(v);
         return true;
     }},
};

#undef KYMO_TEXT_OPTION
#undef KYMO_FLAG_OPTION

// Compares whole names, so "--head" does not find --headless. The rows live as long as the
// program, and the pointer returned also serves ParseOptions as the option's identity when it
// looks for duplicates.
const OptionRow *FindOption(const std::string &name) {
    for (const OptionRow &row : OptionTable)
        if (name == row.name)
            return &row;
    return nullptr;
}

} // namespace

void MakePathsAbsolute(Options &o) {
    // The address is compared as well as the text, because only a scenario of "-" means standard
    // input; for the other fields "-" is a file name like any other.
    for (std::string *path : {&o.snapshot, &o.log, &o.bar, &o.scenario, &o.plugins, &o.exportDir})
        if (!(path == &o.scenario && *path == "-")) // "-": standard input
            *path = AbsolutePath(*path);
    for (std::string &path : o.scripts)
        path = AbsolutePath(path);
}

const char *UsageText() {
    // Adjacent literals form one string of static lifetime, so the caller frees nothing. The
    // figures 2000, 10000 and 256M repeat the initial values in Options and have to change with
    // them.
    return "usage: kymobar [options] [SCRIPT.rexx ...]\n"
           "\n"
           "A widget bar: loads the plug-in modules of its plug-in folder and shows their\n"
           "widgets side by side. Each SCRIPT.rexx becomes a widget whose setup string\n"
           "holds the file's text as SCRIPT (of the first widget class loaded, or of\n"
           "--class).\n"
           "Without --bar, scripts and --scenario the bar is the user's bar file\n"
           "$XDG_CONFIG_HOME/kymo/kymo.bar (~/.config/kymo/kymo.bar), made from the example\n"
           "bar at the first start.\n"
           "\n"
           "options (a value also as --name=VALUE):\n"
           "  --help               print this text and exit\n"
           "  --version            print the name and version and exit\n"
           "  --headless           run without a display (virtual clock, no windows)\n"
           "  --backend KIND       x11, wayland or headless (default: Wayland when\n"
           "                       WAYLAND_DISPLAY is set, else X11)\n"
           "  --duration MS        run for MS milliseconds (headless: of virtual time)\n"
           "  --realtime           headless: let the virtual clock keep pace with the wall\n"
           "                       clock (without --duration: until a signal ends the bar)\n"
           "  --snapshot FILE.png  write a picture of the bar at the end\n"
           "  --log FILE           write the event log (one JSON object a line)\n"
           "  --log-runs           the event log also records every timer tick of a widget\n"
           "  --stats              print each widget's run-time figures when the bar ends\n"
           "                       (SIGUSR1 prints them while it runs)\n"
           "  --export DIR         after each repaint of a widget N write DIR/N.png,\n"
           "                       N.json, N.txt and N.genmon (at most 10 times a\n"
           "                       second), and DIR/bar.png\n"
           "  --click N            with --export DIR: double-click widget N of the bar that\n"
           "                       exports into DIR (its double-click script runs), and\n"
           "                       exit\n"
           "  --bar FILE, -c FILE  read the widgets from the bar file FILE and keep every\n"
           "                       change in it at once (created when missing)\n"
           "  --check [FILE]       say what is wrong in the bar file FILE (else --bar's,\n"
           "                       else the user's) with line numbers; runs nothing, writes\n"
           "                       nothing; exit 0 when it is good\n"
           "  --scenario FILE      run the scenario FILE (needs --headless; - reads it from\n"
           "                       standard input)\n"
           "  --scenario-help      print the commands of a scenario file and exit\n"
           "  --plugins DIR        load the plug-in modules (*.dll) of DIR instead of the\n"
           "                       default: lib/kymo/plugins of an installed kymobar, the\n"
           "                       plugins/ folder beside bin/ in a build tree\n"
           "  --class NAME         widget class of the script widgets\n"
           "  --hide-helper NAME   do not export the helper NAME to plug-ins (repeatable)\n"
           "  --codepage N         code page of the texts: 850 or 437 (single bytes) or\n"
           "                       1208 (UTF-8); without it 1208 under a UTF-8 locale,\n"
           "                       else 850\n"
           "  --script-limit MS[,MS[,SIZE]]  longest run of a sampling script (default\n"
           "                       2000) and of a double-click script (default 10000) in\n"
           "                       milliseconds of wall-clock time, and how much a run may\n"
           "                       grow the bar's memory (default 256M; K, M, G); a run\n"
           "                       past a limit is halted; 0 = no limit\n"
           "  --position EDGE      live: dock the bar at the top or bottom (default: the\n"
           "                       bar file's, else bottom)\n"
           "  --monitor NAME       live: dock the bar on monitor NAME (default: the\n"
           "                       primary)\n"
           "  --monitors           print the display's monitors, one a line as NAME WxH+X+Y\n"
           "                       (the primary first), and exit\n"
           "  --monitors LIST      take these monitors instead of the display's own:\n"
           "                       NAME:WxH+X+Y,... (X's coordinates, the first is primary)\n"
           "  --scale N            size the bar's fonts, menus, boxes and dialogs N times\n"
           "                       (2 for 192 dpi, 1.5; 0: the bar file's, else Xft.dpi /\n"
           "                       96 of a live desktop, 1 headless); widgets keep their\n"
           "                       pels\n"
           "  --settings N         live: open the settings dialog of widget N (from 0) once\n"
           "                       the bar shows\n"
           "\n"
           "Signals SIGTERM, SIGINT and SIGHUP end the bar cleanly. Exit status: 0 on\n"
           "success, 1 when the run failed (scenario error, module or file trouble, the bar\n"
           "file's last write failed), 2 for a bad command line.\n";
}

bool ParseOptions(int argc, char **argv, Options &o, std::string &error) {
    // Holds the Single and Optional rows met so far. Flags are not entered, as setting one to true
    // again changes nothing, nor are Repeated options.
    std::set<const OptionRow *> seen;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            // After "--" everything is a script, which is how a file whose name starts with a dash
            // can be given.
            for (++i; i < argc; ++i)
                o.scripts.push_back(argv[i]);
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            o.scripts.push_back(arg);
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        // Cut at the first '=', so "--class=a=b" gives the value "a=b". Short options have no such
        // form: "-c=x" is looked up whole and is unknown.
        if (size_t eq = arg.find('='); arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        const OptionRow *row = FindOption(name);
        if (row == nullptr) {
            error = "unknown option '" + name + "' (see --help)";
            return false;
        }
        // An Optional takes the next argument unless that starts with a dash, so "--check --stats"
        // is two options, while "--check=-x" can still name such a file. An empty next argument
        // goes on as the value and is refused as empty below.
        if (row->arity == Arity::Optional && !inlineValue &&
            (i + 1 >= argc || argv[i + 1][0] == '-')) {
            if (!seen.insert(row).second) {
                error = "option " + name + " is given more than once";
                return false;
            }
            if (!row->set(o, std::string(), error))
                return false;
            continue;
        }
        if (row->arity == Arity::Flag) {
            if (inlineValue) {
                error = "option " + name + " takes no value";
                return false;
            }
        } else {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    error = "option " + name + " needs a value";
                    return false;
                }
                // The next argument is taken even when it starts with a dash, which "--scenario -"
                // needs. Moving i here keeps the loop from reading the value again as a script or
                // option.
                value = argv[++i];
            }
            // The setters of --check and --monitors read an empty value as the option standing
            // alone, so "--check=" must not reach them.
            if (value.empty()) {
                error = "option " + name + " needs a non-empty value";
                return false;
            }
            if (row->arity != Arity::Repeated && !seen.insert(row).second) {
                error = "option " + name + " is given more than once";
                return false;
            }
        }
        if (!row->set(o, value, error))
            return false;
    }
    // These print and exit, so the rules below do not apply to them. Mistakes found in the loop
    // have already returned, so "--help --nope" still fails.
    if (o.help || o.version || o.scenarioHelp)
        return true;
    // Checked after the loop so that the order of options does not matter: "--realtime --headless"
    // is as good as the reverse.
    if (o.realtime && (!o.headless || !o.scenario.empty())) {
        error = "--realtime is for headless runs without a scenario";
        return false;
    }
    if (o.settingsWidget >= 0 && o.headless) {
        error = "--settings is for the live bar (a scenario opens settings headless)";
        return false;
    }
    if (!o.scenario.empty() && !o.headless) {
        error = "--scenario needs --headless";
        return false;
    }
    return true;
}

} // namespace host
