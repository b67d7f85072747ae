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

Request fromCommandLine(const QStringList& arguments, const QString& environment)
{
    Request request;
    QString chosen = environment;
    QString source = QStringLiteral("BRISVALE_TRAY");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(u"--tray=")) {
            chosen = argument.mid(7);
            source = QStringLiteral("--tray");
        } else if (argument == u"--tray" && i + 1 < arguments.size()) {
            chosen = arguments.at(++i);
            source = QStringLiteral("--tray");
        } else if (argument == u"--tray") {
            request.error = QStringLiteral("--tray needs a value: auto, sni or xembed.");
            return request;
        }
    }
    if (chosen.isEmpty())
        return request;
    if (const std::optional<Mode> mode = parseMode(chosen)) {
        request.mode = *mode;
        return request;
    }
    request.error = QStringLiteral("%1 is \"%2\"; it must be auto, sni or xembed.").arg(source, chosen);
    return request;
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
    if (desktop.xembedTray && !desktop.xembedTrayIsProxy)
        return Kind::XEmbed;
    if (desktop.sniHost)
        return Kind::Sni;
    // A proxy still shows an XEmbed icon when nothing else is there.
    if (desktop.xembedTray)
        return Kind::XEmbed;
    return Kind::None;
}

} // namespace TrayChoice
