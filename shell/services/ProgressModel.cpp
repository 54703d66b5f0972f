// The progress window's state and its answers to the progress messages.
#include "ProgressModel.h"
#include "ProgressTexts.h"
#include "vshell/Progress.h"

#include <algorithm>
#include <limits>

namespace shell {
namespace {

// wParam of the position messages that steps the bar by one.
constexpr WPARAM kStep = static_cast<WPARAM>(-1);

// The clock for real use; tests pass their own TickSource to the model.
class SystemTickSource final : public TickSource {
public:
    uint64_t Now() override { return GetTickCount64(); }
};

// The caption modes of PRM_SETTITLE. Callers built with 32-bit habits pass them zero-extended.
int TitleMode(WPARAM mode) { return static_cast<int>(static_cast<uint32_t>(mode)); }

// A saved caption is cut to this many characters.
constexpr size_t kSavedCaptionChars = 128;

} // namespace

TickSource& SystemTicks() {
    // One instance, shared by every model.
    static SystemTickSource ticks;
    return ticks;
}

// For example, upper 2^32: shift 1 gives 2^31, still above 2^31 - 1, and shift 2 gives 2^30, which
// fits, so the answer is 2.
int BarShift(uint64_t upper) {
    int shift = 0;
    while ((upper >> shift) > static_cast<uint64_t>(std::numeric_limits<int>::max())) ++shift;
    return shift;
}

ProgressModel::ProgressModel(ProgressView& view, TickSource& clock, uint32_t total, bool dual,
                             std::wstring remainingFormat)
    : m_view(view), m_clock(clock), m_remainingFormat(std::move(remainingFormat)),
      m_maxPathChars(kMinPathChars), m_lastSample(clock.Now()) {
    // The main bar always exists; the file bar exists only in dual mode, with a range of 0 to 100.
    m_main.exists = true;
    m_main.upper = total;
    m_file.exists = dual;
    m_file.upper = 100;
}

void ProgressModel::Begin() {
    // A bar that does not exist is never sent to the view.
    for (ProgressBar which : {ProgressBar::Main, ProgressBar::File}) {
        Bar& bar = BarOf(which);
        if (!bar.exists) continue;
        m_view.SetBarRange(which, static_cast<int>(bar.upper >> BarShift(bar.upper)));
        m_view.SetBarPosition(which, 0);
        bar.shownPosition = 0;
    }
}

bool ProgressModel::IsProgressMessage(UINT message) {
    // Relies on PRM_ADDBYTES through PRM_SETTITLE being one run of values; PRM_QUERYCANCEL lies
    // outside it.
    return message == PRM_QUERYCANCEL || (message >= PRM_ADDBYTES && message <= PRM_SETTITLE);
}

LRESULT ProgressModel::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Read as text only by the path, label and title cases.
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    switch (message) {
    case PRM_QUERYCANCEL:
        return m_cancelled;
    case PRM_ADDBYTES:
        AddBytes(wParam);
        return 0;
    case PRM_STARTTIMING:
        StartTiming(wParam);
        return 0;
    case PRM_SETFILEPOS:
        return BarMessage(ProgressBar::File, false, wParam, lParam);
    case PRM_SETFILERANGE:
        return BarMessage(ProgressBar::File, true, wParam, lParam);
    case PRM_SETPOS:
        return BarMessage(ProgressBar::Main, false, wParam, lParam);
    case PRM_SETRANGE:
        return BarMessage(ProgressBar::Main, true, wParam, lParam);
    case PRM_SETTARGET:
        SetPath(ProgressLine::Target, text);
        return 0;
    case PRM_SETSOURCE:
        SetPath(ProgressLine::Source, text);
        return 0;
    case PRM_SETTARGETLABEL:
        SetLabel(ProgressLine::Target, text);
        return 0;
    case PRM_SETSOURCELABEL:
        SetLabel(ProgressLine::Source, text);
        return 0;
    case PRM_SETTITLE:
        SetTitle(wParam, text);
        return 0;
    }
    return 0;
}

// ---- Bars

LRESULT ProgressModel::BarMessage(ProgressBar which, bool range, WPARAM wParam, LPARAM lParam) {
    // After Cancel, or for the file bar of a single-bar run, the message changes nothing and gets
    // no pumping, but still answers the cancel flag.
    if (m_cancelled || !BarOf(which).exists) return m_cancelled;
    // A range message carries the start position in wParam and the upper limit in lParam; a
    // position message carries the value in wParam, with lParam 1 meaning "add".
    if (range)
        SetRange(which, wParam, static_cast<uint64_t>(lParam));
    else
        SetPosition(which, wParam, lParam == 1);
    m_view.AfterBarMessage();
    return m_cancelled;
}

void ProgressModel::SetRange(ProgressBar which, uint64_t position, uint64_t upper) {
    Bar& bar = BarOf(which);
    // A start beyond the end is clamped to the end.
    if (position > upper) position = upper;
    // Each file of a single-bar run starts its range at 0: its estimate starts again.
    if (which == ProgressBar::Main && position == 0) m_estimateStart.reset();
    // An unchanged range and position send nothing to the view, though the estimate reset above
    // has already happened.
    if (bar.upper == upper && bar.position == position) return;
    bar.upper = upper;
    bar.position = position;
    const int shift = BarShift(upper);
    m_view.SetBarRange(which, static_cast<int>(upper >> shift));
    // A new range puts the control at 0, so the remembered value is put there too, and
    // ShowPosition then sends the real position if it is not 0.
    bar.shownPosition = 0;
    ShowPosition(which);
}

void ProgressModel::SetPosition(ProgressBar which, uint64_t value, bool relative) {
    Bar& bar = BarOf(which);
    // A step adds 1 unless the bar is already full.
    if (value == kStep) {
        if (bar.position < bar.upper) ++bar.position;
    } else {
        // A value the bar could not hold is no progress report, whichever way it was meant.
        if (value >= bar.upper) return;
        // An addition is clamped at the end: at 90 of 100, adding 30 gives 100.
        bar.position = relative ? bar.position + std::min(value, bar.upper - bar.position) : value;
    }
    ShowPosition(which);
}

void ProgressModel::ShowPosition(ProgressBar which) {
    Bar& bar = BarOf(which);
    // Uses the same shift as the range: with upper 2^32 and position 2^31, 2^29 is shown of 2^30,
    // which is half.
    const int shown = static_cast<int>(bar.position >> BarShift(bar.upper));
    // No call when the shown value is unchanged, so many small reports do not flood the control.
    if (shown == bar.shownPosition) return;
    bar.shownPosition = shown;
    m_view.SetBarPosition(which, shown);
}

// ---- Labels, paths and the caption

void ProgressModel::SetLabel(ProgressLine line, const wchar_t* text) {
    // The label takes effect when a path is next shown on the line.
    PathLineOf(line).label = LabelPrefix(text);
}

void ProgressModel::SetPath(ProgressLine line, const wchar_t* path) {
    // A null path leaves the line as it was.
    if (!path) return;
    PathLineOf(line).path = path;
    ShowPathLine(line);
}

void ProgressModel::ShowPathLine(ProgressLine line) {
    const PathLine& pathLine = PathLineOf(line);
    if (!pathLine.path) return;
    // The count of characters is a guess for an average path; a path of wide letters is shortened
    // further until the line really holds it, the label always whole.
    int chars = m_maxPathChars;
    std::wstring text = pathLine.label + CompactPath(*pathLine.path, chars);
    // Stops at kMinPathChars even when the text still does not fit.
    while (chars > kMinPathChars && !m_view.LineFits(line, text))
        text = pathLine.label + CompactPath(*pathLine.path, --chars);
    m_view.ShowLine(line, text);
}

void ProgressModel::SetMaxPathChars(int chars) {
    // A value below the minimum is raised to it.
    m_maxPathChars = std::max(chars, kMinPathChars);
    ShowPathLine(ProgressLine::Source);
    ShowPathLine(ProgressLine::Target);
}

void ProgressModel::SetTitle(WPARAM mode, const wchar_t* text) {
    if (!text) return;
    // Mode -1 saves the current caption and shows `text`; -2 brings back the saved caption and
    // forgets it (text unused, but it must be non-null); any other mode simply shows `text`. Only
    // one caption is saved at a time, so a second -1 overwrites the first.
    switch (TitleMode(mode)) {
    case -1:
        m_savedCaption = m_caption.substr(0, kSavedCaptionChars);
        m_caption = text;
        break;
    case -2:
        if (!m_savedCaption) return;
        m_caption = *m_savedCaption;
        m_savedCaption.reset();
        break;
    default:
        m_caption = text;
        break;
    }
    m_view.ShowLine(ProgressLine::Caption, m_caption);
}

// ---- Speed and remaining time

void ProgressModel::AddBytes(uint64_t bytes) {
    // Counts only the bytes since the last sample.
    m_bytesSinceSample += bytes;
    UpdateSpeedLine(false);
}

void ProgressModel::StartTiming(uint64_t interval) {
    m_bytesSinceSample = 0;
    m_lastSample = m_clock.Now();
    // An interval of 0 keeps the previous one.
    if (interval) m_sampleInterval = interval;
    // Start mode refreshes the time left even when no new speed is due.
    UpdateSpeedLine(true);
}

void ProgressModel::UpdateSpeedLine(bool startMode) {
    const uint64_t now = m_clock.Now();
    std::wstring text;
    const uint64_t sinceSample = now - m_lastSample;
    // The interval must be exceeded: with 3000, a gap of 3500 ms yields a speed measured over 3500
    // ms.
    if (sinceSample > m_sampleInterval) {
        text = FormatSpeed(m_bytesSinceSample, sinceSample);
        m_lastSample = now;
        m_bytesSinceSample = 0;
    }
    // Between samples the line keeps its text: the time left moves no faster than the speed.
    if (!startMode && text.empty()) return;
    // The first update only records when the estimate starts; the time left appears from the next
    // update on.
    if (m_estimateStart) {
        if (const auto remaining =
                RemainingMilliseconds(m_main.upper, m_main.position, now - *m_estimateStart)) {
            if (!text.empty()) text += L" - ";
            text += FillPlaceholder(m_remainingFormat, FormatRemaining(*remaining));
        }
    } else {
        m_estimateStart = now;
    }
    if (!text.empty()) m_view.ShowLine(ProgressLine::Speed, L"(" + text + L")");
}

} // namespace shell
