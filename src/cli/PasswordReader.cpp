/*
 * Reads one line from standard input as a password, hiding the typing when the input is a
 * terminal. On a terminal the prompt goes to stderr and echo is turned off around the read loop;
 * piped input skips both. The saved terminal settings and signal actions are file-wide state,
 * because the signal handler needs them too, so reads must not overlap.
 */
#include "cli/PasswordReader.h"

#include <QStringDecoder>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios g_saved;
volatile sig_atomic_t g_echoOff = 0;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];

// Puts the terminal back and lets the signal do what it would have done.
void restoreAndRaise(int signal)
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    g_echoOff = 0;
    // The signal is blocked while its handler runs, so the raised one takes effect on return, with
    // the default action.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool echoOff()
{
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0)
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = restoreAndRaise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
    struct termios quiet = g_saved;
    quiet.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
    // Set before the terminal changes, so that a signal arriving in between still restores it.
    g_echoOff = 1;
    return tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

void echoBack()
{
    // Echo returns before the old handlers do; a signal between the two steps still finds the
    // restoring handler.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    g_echoOff = 0;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
}

} // namespace

std::optional<QString> PasswordReader::read(const QString& prompt)
{
    const bool terminal = isatty(STDIN_FILENO) == 1;
    bool quiet = false;
    if (terminal) {
        const QByteArray p = prompt.toUtf8();
        std::fwrite(p.constData(), 1, size_t(p.size()), stderr);
        std::fflush(stderr);
        quiet = echoOff();
    }

    // Reserved once, so that no copy of the text is left behind in freed memory.
    std::string line;
    line.reserve(size_t(maxBytes) + 1);
    bool tooLong = false;
    for (;;) {
        char c = 0;
        // One byte at a time, so that piped input after the newline stays unread for the next
        // call.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        // An overlong line is still consumed to its end, then rejected whole rather than cut
        // short.
        if (qsizetype(line.size()) >= maxBytes)
            tooLong = true;
        else
            line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();

    if (terminal) {
        if (quiet)
            echoBack();
        std::fputs("\n", stderr);
    }

    // Stays empty for an overlong line or invalid UTF-8; a blank line gives an empty string
    // instead.
    std::optional<QString> result;
    if (!tooLong) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(line.data(), qsizetype(line.size())));
        if (!decoder.hasError())
            result = text;
    }
    explicit_bzero(line.data(), line.size());
    return result;
}
