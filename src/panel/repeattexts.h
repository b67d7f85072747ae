#pragma once

#include "store/moment.h"
#include "store/repeatrule.h"

#include <QString>
#include <QStringList>
#include <optional>

class L10n;

// How a repeat rule reads in the interface language: "Every weekday at 09:15", "Every 45 minutes",
// "Repeats (set elsewhere)" for a rule the app does not offer.
namespace RepeatTexts {

// The rule of a series whose current occurrence is due, with its end when it has one.
QString describe(const RepeatRule& rule, Moment due, const L10n& l10n);
// The same for a stored rule; "" when the text is no rule.
QString describe(const QString& rule, Moment due, const L10n& l10n);
// "Every 45 minutes", "Every hour": the interval alone.
QString interval(RepeatRule::Kind kind, int interval, const L10n& l10n);

// The choices of the form's Repeat picker, in the order of choiceKinds.
QStringList choiceNames(const L10n& l10n);
// None for "Never".
QList<std::optional<RepeatRule::Kind>> choiceKinds();

} // namespace RepeatTexts
