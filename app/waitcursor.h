#pragma once

// The wait cursor over the whole program while long work runs (a long print, the statistics, an
// export, the upload, the journal import, a backup, a restore), so that nobody takes the still
// window for a hung one. The work turns no event loop: what the clerk types or clicks meanwhile
// waits, meant for the window as it stood, not for what it shows afterwards. When the last guard
// of long work goes, those keys and clicks are dropped, the ones still in the window system's
// queue too; nothing else that waits (painting, timers) is lost. Guards nest; a box shown on the
// way shows the normal cursor and takes its own keys (app/dialogs).
class WaitCursor
{
public:
    // Kept: the cursor alone, for a wait that is no long work, such as a page entry waiting for
    // another program's lock: a name typed right after the page's key arrives whole.
    enum class Input { Dropped, Kept };

    explicit WaitCursor(Input input = Input::Dropped);
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // True while a guard lives.
    static bool active();

    // Held by the dialog seam while a box or dialog of its own is open: the box takes the clerk's
    // keys and clicks, also one that opens while the input of long work is being dropped (the
    // upload's answer may come then). What was typed before it was meant for the window it
    // covers, which Qt keeps from a box's keys.
    class Box
    {
    public:
        Box();
        ~Box();
        Box(const Box &) = delete;
        Box &operator=(const Box &) = delete;
    };

private:
    Input m_input;
};
