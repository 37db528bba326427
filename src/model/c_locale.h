#pragma once

// Files, reports, frames and the log are written with the C locale's numbers and dates whatever
// locale the process runs in (a desktop toolkit sets the user's at start); only what dialogs
// show follows the user. CLocaleScope switches the calling thread to the C locale for its
// lifetime and back afterwards; other threads are not affected.

namespace orvo {

class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* m_previous;  // the thread's locale_t before
};

}  // namespace orvo
