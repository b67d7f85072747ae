import QtQuick

// The small card surface of buttons, rows and tips: a thin translucent fill with an outline
// inside its border.
Rectangle {
    required property QtObject theme

    color: theme.cardFill
    border.color: theme.cardOutline
    border.width: 1
}
