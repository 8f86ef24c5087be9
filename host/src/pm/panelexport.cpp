// panelexport.cpp: the widgets' pictures, JSON and generic-monitor texts for other panels.
#include "panelexport.h"

#include "clicksocket.h"
#include "paneltext.h"
#include "safefile.h"
#include "snapshotfile.h"
#include "widgetwatch.h"

#include <pmdriver.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

const ULONG MinIntervalMs = 100; // at most 10 exports a second per widget

struct ExportState {
    bool due = false;      // repainted since its last export
    bool exported = false; // exported at least once
    ULONG lastMs = 0;      // bar clock of the last export
};

std::string Dir;                 // absolute; empty: no export
std::string ClickCommand;        // the shell words before the widget number of a click
std::vector<ExportState> States; // by widget index
bool Exporting = false;          // paints caused by the export itself do not count
bool Failing = false;            // the last write failed (reported once)

// The value of `key` in a setup string (an item start, case-insensitive, as ctrScanSetupString).
std::string SetupValue(const std::string &setup, const char *key) {
    PSZ v = ctrScanSetupString(setup.c_str(), key);
    if (v == nullptr)
        return {};
    std::string text = v;
    ctrFreeSetupValue(v);
    return text;
}

// What the widget hands its tooltip (7001/1000): its tooltip text, or its title.
std::string TooltipOf(WidgetRec &w) {
    Host &h = TheHost();
    HostToolTipText ttt{};
    ttt.hwndFrom = h.hwndTooltip;
    ttt.idFrom = HOST_ID_TOOLTIP;
    WinSendMsg(w.hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_TOOLTIP, HOSTTTN_NEEDTEXT), MPFROMP(&ttt));
    if (ttt.ulFormat != HOST_TOOLTIP_FORMAT_TEXT || ttt.pszText == nullptr)
        return {};
    return ttt.pszText;
}

void Report(const std::string &error) {
    if (!Failing) {
        Complain("--export: " + error);
        TheHost().log.Write(Event("error").Str("file", Dir).Str("text", error));
    }
    Failing = true;
}

// The export's files are the bar's own: each name gets a new file (made exclusively beside it,
// written through its descriptor, synced, renamed over it), never written through whatever was
// placed there, readable by others as a panel's reader needs.
ReplaceOptions ExportFileOptions() {
    ReplaceOptions options;
    options.newMode = 0644;
    options.replaceName = true;
    return options;
}

bool ExportText(const std::string &name, const std::string &content) {
    std::string error;
    if (ReplaceFileText(Dir + "/" + name, content, error, ExportFileOptions()) !=
        ReplaceStatus::Done) {
        Report(error);
        return false;
    }
    return true;
}

bool ExportPicture(HWND hwnd, const std::string &name) {
    std::string error;
    if (!WriteSnapshotFile(hwnd, Dir + "/" + name, error, ExportFileOptions())) {
        if (!error.empty())
            Report(error);
        return false; // also when nothing of the window is on the screen
    }
    return true;
}

std::string FirstLine(const std::string &text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// A word for the shell (and for GLib's parser of command lines, which genmon uses).
std::string ShellWord(const std::string &text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What the widget shows, when it answers the query of this host (kymohost.h); false for a
// widget without it, which the export then goes without.
struct WidgetView {
    HostWidgetSamples samples{};
    std::vector<int32_t> history; // series 1, oldest first
};
bool QueryView(WidgetRec &w, WidgetView &view) {
    std::vector<LONG> buffer(TheHost().barFile.Panel().sparklineWidth);
    view.samples = HostWidgetSamples{};
    view.samples.cb = sizeof view.samples;
    view.samples.plHistory = buffer.data();
    view.samples.cHistoryMax = static_cast<ULONG>(buffer.size());
    if (!LONGFROMMR(WinSendMsg(w.hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_HOST, HOSTN_QUERYSAMPLES),
                               MPFROMP(&view.samples))))
        return false;
    const ULONG n = std::min<ULONG>(view.samples.cHistory, view.samples.cHistoryMax);
    view.history.assign(buffer.begin(), buffer.begin() + n);
    view.samples.szText[sizeof view.samples.szText - 1] = '\0';
    return true;
}

// N.json: Waybar's custom module's fields. Without sample values (a widget that does not
// answer the query) `text` is the tooltip's first line and there is no percentage.
std::string JsonText(long index, const std::string &title, const std::string &tooltip,
                     const WidgetView *view) {
    std::string out = "{\"text\":";
    const char *state = "";
    int percentage = 0;
    if (view != nullptr) {
        percentage = ScalePercentage(view->samples.alNewest[0], view->samples.lScale);
        state =
            PanelState(TheHost().barFile.Panel().thresholds, static_cast<int>(index), percentage);
        out += JsonString(view->samples.szText);
    } else {
        out += JsonString(FirstLine(tooltip));
    }
    out += ",\"tooltip\":" + JsonString(tooltip) + ",\"class\":[" + JsonString(CssName(title));
    if (*state)
        out += "," + JsonString(state);
    out += "]";
    if (view != nullptr)
        out += ",\"percentage\":" + std::to_string(percentage) +
               ",\"alt\":" + JsonString(*state ? state : "normal");
    return out + "}\n";
}

bool ExportWidget(WidgetRec &w, ULONG now, bool atEnd) {
    const std::string n = std::to_string(w.index);
    std::string tooltip = TooltipOf(w);
    if (!w.alive)
        return false;
    WidgetView view;
    const bool known = QueryView(w, view);
    if (!w.alive)
        return false;
    std::string title = DecodeSetupValue(SetupValue(w.setup, "TITLE"));
    if (title.empty())
        title = w.className;
    bool ok = ExportPicture(w.hwnd, n + ".png");
    ok = ExportText(n + ".json", JsonText(w.index, title, tooltip, known ? &view : nullptr)) && ok;
    if (known)
        ok = ExportText(n + ".txt", Sparkline(view.history, view.samples.lScale,
                                              TheHost().barFile.Panel().sparklineWidth) +
                                        "\n") &&
             ok;
    // genmon takes <click> as written, without undoing XML's entities: a command that would
    // need one (a folder named with '<' or '&') is left out.
    const std::string click = ClickCommand + " " + n;
    ok = ExportText(n + ".genmon", "<img>" + XmlText(Dir + "/" + n + ".png") + "</img><tool>" +
                                       XmlText(tooltip) + "</tool>" +
                                       (click.find_first_of("<&") == std::string::npos
                                            ? "<click>" + click + "</click>"
                                            : std::string()) +
                                       "\n") &&
         ok;
    Event ev("export");
    ev.Widget(w.index).Num("clock", now);
    if (atEnd)
        ev.Bool("end", true);
    TheHost().log.Write(ev);
    return ok;
}

// The folder deleted while the bar runs (a clean-up of ~/.cache, a reboot's tmpfs) is made
// again, with every widget due, so that the panels get their files back.
void KeepFolder() {
    struct stat st;
    if (stat(Dir.c_str(), &st) == 0 || errno != ENOENT)
        return;
    if (mkdir(Dir.c_str(), 0755) != 0 && errno != EEXIST)
        return; // the next write reports why
    Host &h = TheHost();
    if (States.size() < h.widgets.size())
        States.resize(h.widgets.size());
    for (ExportState &s : States)
        s.due = true;
}

void Export(bool force) {
    Host &h = TheHost();
    if (Dir.empty() || Exporting)
        return;
    KeepFolder();
    KeepClickSocket();
    Exporting = true;
    const ULONG now = WinGetCurrentTime(h.hab);
    bool any = false, ok = true;
    for (size_t i = 0; i < States.size() && i < h.widgets.size(); ++i) {
        ExportState &s = States[i];
        WidgetRec &w = *h.widgets[i];
        if (!s.due || !w.alive)
            continue;
        if (!force && s.exported && now - s.lastMs < MinIntervalMs)
            continue;
        s.due = false;
        s.exported = true;
        s.lastMs = now;
        ok = ExportWidget(w, now, force) && ok;
        any = true;
    }
    if (any)
        ok = ExportPicture(h.hwndBar, "bar.png") && ok;
    if (any && ok)
        Failing = false;
    Exporting = false;
}

void OnEnd(void *, WidgetRec &w, ULONG msg, int, WatchClock::duration) {
    if (msg != WM_PAINT || Exporting || w.index < 0)
        return;
    size_t i = static_cast<size_t>(w.index);
    if (States.size() <= i)
        States.resize(i + 1);
    States[i].due = true;
}

} // namespace

bool StartExport(const std::string &dir, std::string &error) {
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot make the export folder '" + dir + "': " + std::strerror(errno);
        return false;
    }
    char real[PATH_MAX];
    if (realpath(dir.c_str(), real) == nullptr) {
        error = "cannot use the export folder '" + dir + "': " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot use the export folder '" + dir + "': " + std::strerror(ENOTDIR);
        return false;
    }
    // Whether files can be made in it: a temporary file as every write makes, made and removed.
    std::string probe;
    int fd = CreateTempFile(real, ".kymobar-probe.", probe);
    if (fd < 0) {
        error = "cannot write into the export folder '" + dir + "': " + std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    if (!StartClickSocket(real, error))
        return false;
    Dir = real;
    char exe[PATH_MAX];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ClickCommand = ShellWord(len > 0 ? std::string(exe, static_cast<size_t>(len)) : "kymobar") +
                   " --export " + ShellWord(Dir) + " --click";
    WatchObserver o;
    o.end = OnEnd;
    AddWatchObserver(o);
    return true;
}

void StopExport() {
    StopClickSocket();
}

bool ExportActive() {
    return !Dir.empty();
}

void ExportDue() {
    Export(false);
    PollClickSocket();
}

void FlushExports() {
    Export(true);
}

void ForgetExport(const WidgetRec &w) {
    if (Dir.empty() || w.index < 0)
        return;
    const std::string n = Dir + "/" + std::to_string(w.index);
    for (const char *ext : {".png", ".json", ".txt", ".genmon"})
        unlink((n + ext).c_str());
    if (static_cast<size_t>(w.index) < States.size())
        States[static_cast<size_t>(w.index)] = ExportState();
}

} // namespace host
