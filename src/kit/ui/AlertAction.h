#pragma once

#include <QString>

#include <functional>

namespace kit {

// One button of an alert. The handler runs after the alert has gone.
class AlertAction {
public:
    enum class Style { defaultStyle, cancel, destructive };
    using Handler = std::function<void()>;

    AlertAction(const QString& title, Style style, Handler handler = {})
        : m_title(title),
          m_style(style),
          m_handler(std::move(handler))
    {
    }

    QString title() const { return m_title; }
    Style style() const { return m_style; }
    const Handler& handler() const { return m_handler; }

private:
    QString m_title;
    Style m_style;
    Handler m_handler;
};

} // namespace kit
