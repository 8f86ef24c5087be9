// barfilestate.h: the bar file as the running bar keeps it: where it is, what the bar keeps only
// for it (its lines with their comments, the limits, the scale and the export's settings as the
// file holds them), the text it last read or wrote, and when it may be written (once every start
// widget exists, never while read-only, not during a hold).
#pragma once

#include "barfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class BarFileState {
  public:
    // The file of the command line as read at start (an empty path: no bar file): what the bar
    // keeps for it, and its text as it is now, so that an unchanged bar is not written again.
    void Open(const std::string &path, const BarFileData &data);
    // Found read-only at start: never written; `notice` is said at the first save, once the
    // log is open.
    void SetReadOnly(std::string notice);
    // Every start widget exists: from now on a change is saved.
    void StartSaving() { saving_ = true; }

    const std::string &Path() const { return path_; }
    // There is a bar file and every start widget exists.
    bool Ready() const { return !path_.empty() && saving_; }
    bool ReadOnly() const { return readOnly_; }
    // Says the read-only notice (standard error and the log) the first time only.
    void SayReadOnlyOnce();

    // A drag in progress holds the writes: a change meanwhile is only noted. Release ends one
    // hold; true when it was the last and a change waits to be written.
    void Hold() { ++holds_; }
    bool Release();
    bool Held() const { return holds_ > 0; }
    // A change the file does not hold yet (while held, or until an outside edit is taken).
    void NoteChange() { changeWaiting_ = true; }
    void ForgetChange() { changeWaiting_ = false; }

    // Whether `text` is the file's text as the bar last read or wrote it.
    bool Knows(const std::string &text) const { return text == written_; }
    // Whether the file holds another text than the bar last read or wrote (one that is missing
    // or cannot be read for the moment, being replaced, does not count).
    bool ChangedOutside() const;

    enum class WriteResult { Unchanged, Written, Failed };
    // Writes `text` unless the file holds it already (after a failed write it is written in
    // any case). The first failure of a run of failures is said on standard error and in the
    // log, and so is the first write that succeeds after them.
    WriteResult Write(std::string text);

    // Takes over an outside edit: `data` as read from `text`. `apply` brings the bar to it;
    // what that changes is the file's already: nothing is written meanwhile and a change that
    // waited before still waits.
    template <class Apply> void TakeOver(const BarFileData &data, std::string text, Apply &&apply) {
        const bool waiting = changeWaiting_;
        Hold();
        TakeKept(data);
        apply();
        layout_ = data.layout;
        written_ = std::move(text);
        Release();
        changeWaiting_ = waiting;
    }

    // Puts what the bar keeps for the file into `data` (the bar's picture as the file keeps it).
    void FillKept(BarFileData &data) const;
    // The export's settings (sparkline width, thresholds), read at each export.
    const PanelSettings &Panel() const { return panel_; }

  private:
    // What the bar keeps only for the file: this run may use other limits and another scale.
    void TakeKept(const BarFileData &data);

    std::string path_;                // empty: no bar file
    std::vector<BarFileLine> layout_; // the file's lines as read (comments kept)
    PanelSettings panel_;             // the export's settings, written back as read
    uint32_t scriptLimitMs_ = 2000, dblClkLimitMs_ = 10000; // `scriptlimit`
    uint64_t memoryLimitBytes_ = uint64_t(256) << 20;       // and its memory part
    double scale_ = 0;                                      // `scale` (0: none, the desktop's)
    std::string written_;   // the file's text as last read or written
    bool saving_ = false;   // every start widget exists
    bool failing_ = false;  // the last write failed
    bool readOnly_ = false; // read-only at start
    std::string notice_;    // what to say about it, until said
    int holds_ = 0;         // > 0: writes wait (a drag, an edit taken over)
    bool changeWaiting_ = false;
};

} // namespace host
