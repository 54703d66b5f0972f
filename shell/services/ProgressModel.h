// What the progress window knows and decides, without the window: the answers to the progress
// messages, the bars' 64-bit ranges and positions, the labels, path lines and caption, and the speed
// and remaining-time line. The window (ProgressWindow) shows what the model asks it to show; tests
// drive the model with a fake view and a clock they set.
//
// Single thread, the window's. The model never pumps by itself: it asks the view to, as the last
// step of a bar message, so that a Cancel pressed meanwhile is in the answer.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <optional>
#include <string>

namespace shell {

// Milliseconds that never go back; the speed and the estimate are measured with it.
class TickSource {
public:
    virtual uint64_t Now() = 0;

protected:
    ~TickSource() = default;
};

// The system's tick count.
TickSource& SystemTicks();

enum class ProgressLine { Caption, Speed, Source, Target };
enum class ProgressBar { Main, File };

// What the model asks of the window.
class ProgressView {
public:
    virtual void ShowLine(ProgressLine line, const std::wstring& text) = 0;
    // True when `text` fits on `line` whole; path lines are shortened further until it does.
    virtual bool LineFits(ProgressLine line, const std::wstring& text) = 0;
    // Values as the bar controls take them (32-bit). A new range puts the position at 0.
    virtual void SetBarRange(ProgressBar bar, int upper) = 0;
    virtual void SetBarPosition(ProgressBar bar, int position) = 0;
    // After each bar message that was not ignored: keep the device awake and serve the window.
    virtual void AfterBarMessage() = 0;

protected:
    ~ProgressView() = default;
};

constexpr uint64_t kDefaultSampleInterval = 3000;

class ProgressModel {
public:
    // `remainingFormat` is the remaining-time text with one "%s" (from the string resources).
    ProgressModel(ProgressView& view, TickSource& clock, uint32_t total, bool dual,
                  std::wstring remainingFormat);

    // Gives the bars their first ranges: the main bar 0..total, the file bar 0..100 in dual mode.
    void Begin();
    // Answers one of the progress messages (PRM_*): the bar messages and PRM_QUERYCANCEL answer the
    // cancel flag, the others 0.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    static bool IsProgressMessage(UINT message);

    // The user pressed Cancel. From now on the bars stay where they are.
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }

    // The most path characters a line shows (at least kMinPathChars); path lines already shown are
    // made again for the new width.
    void SetMaxPathChars(int chars);
    int MaxPathChars() const { return m_maxPathChars; }

    const std::wstring& Caption() const { return m_caption; }

private:
    struct Bar {
        bool exists = false;
        uint64_t upper = 0;
        uint64_t position = 0;
        int shownPosition = 0;
    };
    struct PathLine {
        std::wstring label;
        std::optional<std::wstring> path; // none until a path was set
    };

    LRESULT BarMessage(ProgressBar which, bool range, WPARAM wParam, LPARAM lParam);
    void SetRange(ProgressBar which, uint64_t position, uint64_t upper);
    void SetPosition(ProgressBar which, uint64_t value, bool relative);
    void ShowPosition(ProgressBar which);
    Bar& BarOf(ProgressBar which) { return which == ProgressBar::Main ? m_main : m_file; }

    void SetLabel(ProgressLine line, const wchar_t* text);
    void SetPath(ProgressLine line, const wchar_t* path);
    void ShowPathLine(ProgressLine line);
    PathLine& PathLineOf(ProgressLine line) { return line == ProgressLine::Source ? m_source : m_target; }

    void SetTitle(WPARAM mode, const wchar_t* text);

    void AddBytes(uint64_t bytes);
    void StartTiming(uint64_t interval);
    void UpdateSpeedLine(bool startMode);

    ProgressView& m_view;
    TickSource& m_clock;
    const std::wstring m_remainingFormat;
    bool m_cancelled = false;
    Bar m_main;
    Bar m_file;

    PathLine m_source;
    PathLine m_target;
    int m_maxPathChars;

    std::wstring m_caption;
    std::optional<std::wstring> m_savedCaption;

    uint64_t m_bytesSinceSample = 0;
    uint64_t m_lastSample;
    uint64_t m_sampleInterval = kDefaultSampleInterval;
    std::optional<uint64_t> m_estimateStart;
};

// The bars take 32-bit ranges: a larger upper limit is shown shifted right until it fits, and every
// position of that bar by the same shift, so the proportion stays.
int BarShift(uint64_t upper);

} // namespace shell
