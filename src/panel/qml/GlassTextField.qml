import QtQuick
import QtQuick.Controls.Basic

// A single-line text field with a rounded border.
TextField {
    id: field

    required property QtObject theme

    font.pixelSize: 12
    color: theme.primary
    placeholderTextColor: theme.tertiary
    selectionColor: theme.sand
    selectedTextColor: theme.charcoal
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    Accessible.role: Accessible.EditableText
    Accessible.name: text.length > 0 ? text : placeholderText
    Accessible.description: placeholderText

    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: field.theme.fieldFill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? field.theme.sand : field.theme.cardOutline
    }
}
