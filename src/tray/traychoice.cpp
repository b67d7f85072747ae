#include "tray/traychoice.h"

namespace TrayChoice {

std::optional<Mode> parseMode(const QString& text)
{
    if (text == u"auto")
        return Mode::Auto;
    if (text == u"sni")
        return Mode::Sni;
    if (text == u"xembed")
        return Mode::XEmbed;
    return std::nullopt;
}

Kind choose(Mode mode, const Desktop& desktop)
{
    switch (mode) {
    case Mode::Sni:
        return Kind::Sni;
    case Mode::XEmbed:
        return Kind::XEmbed;
    case Mode::Auto:
        break;
    }
    if (desktop.xembedTray && !desktop.xembedTrayTakesNoDrag)
        return Kind::XEmbed;
    if (desktop.sniHost)
        return Kind::Sni;
    // Such a tray still shows an XEmbed icon when nothing else is there.
    if (desktop.xembedTray)
        return Kind::XEmbed;
    return Kind::None;
}

} // namespace TrayChoice
