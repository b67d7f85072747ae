import QtQuick
import Brisvale.Panel

// The small card surface of buttons, rows and tips: a thin translucent fill with an outline
// inside its border.
Rectangle {
    required property Theme theme

    color: theme.cardFill
    border.color: theme.cardOutline
    border.width: 1
}
