// internal.h: helpers shared by the sources of libdoscalls: error mapping, tracing, handle tables.
#ifndef KYMO_DOSCALLS_INTERNAL_H
#define KYMO_DOSCALLS_INTERNAL_H

#include <os2.h>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kymo::doscalls {

// The OS/2 code for errno value err; fallback for values without a better match.
APIRET ErrorFromErrno(int err, APIRET fallback = ERROR_GEN_FAILURE);
// ENOENT for path: ERROR_FILE_NOT_FOUND when its directory exists, else ERROR_PATH_NOT_FOUND.
APIRET ErrorForMissingPath(std::string_view path);
// An absolute, lexically normalised form of path (relative paths against the current directory).
std::string AbsolutePath(std::string_view path);
// Copies text with its NUL into buf of cb bytes; false (buf untouched) when it does not fit.
bool CopyOut(std::string_view text, char *buf, ULONG cb);

// The descriptor behind an open file handle of DosOpen; empty when hf names no open file.
std::optional<int> FileDescriptorOf(HFILE hf);

// Tracing of the family "doscalls" (KYMO_TRACE=doscalls or KYMO_TRACE=all); off by default.
bool TraceEnabled();
void Trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Script runs (scriptrun.cpp). Whether a halt was asked for the innermost run of this thread;
// the descriptor that becomes readable when a halt is asked (-1: none yet) and its reset.
bool HaltAsked();
int HaltEventFd();
void ClearHaltEvent();
// The command environment's flag and return code of its last command, for the trace line.
void NoteCommandResult(unsigned short flag, int rc);
// A fault guard of this thread resumed outside every run: they count as ended.
void AbandonScriptRuns();

// The processes of a command that is being ended (proctree.cpp): its root, every descendant,
// the members of its process group (group > 0), and the children that this process adopted
// from it (started after the root). Gather stops each member it finds (again after a signal,
// for what was started meanwhile); Signal sends sig to all of them, and SIGCONT after it so that
// a stopped process takes it; AnyRuns says whether one of them has not ended yet.
class ProcessTree {
  public:
    void Gather(pid_t root, pid_t group);
    void Signal(int sig);
    bool AnyRuns() const;
    bool Empty() const { return members_.empty(); }

  private:
    std::vector<pid_t> members_;
    unsigned long long rootStart_ = 0;
    bool haveStart_ = false;
};

// Slots addressed by 32-bit handles: (generation << 16) | (slot + 1). A handle never is 0, and
// a stale handle (its slot freed and reused) no longer matches. Not locked: owners lock.
template <typename T> class HandleTable {
  public:
    // 0 when all 65535 slots are taken.
    ULONG Add(T value) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= 0xFFFF)
                return 0;
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot &slot = slots_[index];
        slot.generation = static_cast<uint16_t>(slot.generation % 0x7FFF + 1);
        slot.value.emplace(std::move(value));
        return (static_cast<ULONG>(slot.generation) << 16) | (index + 1);
    }

    T *Find(ULONG handle) {
        const uint32_t low = handle & 0xFFFF;
        if (low == 0 || low > slots_.size())
            return nullptr;
        Slot &slot = slots_[low - 1];
        if (!slot.value || slot.generation != (handle >> 16))
            return nullptr;
        return &*slot.value;
    }

    // Takes the value out of its slot; empty when the handle names nothing.
    std::optional<T> Remove(ULONG handle) {
        T *value = Find(handle);
        if (!value)
            return std::nullopt;
        Slot &slot = slots_[(handle & 0xFFFF) - 1];
        std::optional<T> out(std::move(slot.value));
        slot.value.reset();
        free_.push_back((handle & 0xFFFF) - 1);
        return out;
    }

    // The handle of the first value for which pred holds; 0 when none.
    template <typename Pred> ULONG FindIf(Pred pred) {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].value && pred(*slots_[i].value))
                return (static_cast<ULONG>(slots_[i].generation) << 16) | static_cast<ULONG>(i + 1);
        }
        return 0;
    }

    template <typename Fn> void ForEach(Fn fn) {
        for (Slot &slot : slots_) {
            if (slot.value)
                fn(*slot.value);
        }
    }

  private:
    struct Slot {
        std::optional<T> value;
        uint16_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// The interpreter of the calling thread (interpreter.cpp): whether a RexxStart is in progress,
// and the reset that destroys it and makes the recorded registrations again (between runs).
bool InterpreterRunning();
// The same, safe inside a signal handler.
bool InterpreterInCall();
void ResetThreadInterpreter();

// The fault handlers (exceptions.cpp), in place for the process, and the calling thread's
// alternate signal stack.
void EnsureFaultHandlers();

// The script thread's recursion guard (scriptstack.cpp); no effect on other threads. Arm it
// before a run; whether it fired since the last question; give back the stack pages a deep run
// used, armed again; and, in the fault handler, true when the fault was the guard's (the
// running script is then halted and the faulting access may go on).
void ArmScriptStackGuard();
bool ScriptStackGuardFired();
void ReleaseScriptStack();
bool ScriptStackFault(const void *address);

} // namespace kymo::doscalls

#endif
