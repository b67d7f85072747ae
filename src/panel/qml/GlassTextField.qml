import QtQuick
import Brisvale.Panel

// A single-line text field with a rounded border and a placeholder.
FocusScope {
    id: field

    required property Theme theme
    property alias text: input.text
    property string placeholderText
    property alias echoMode: input.echoMode
    signal accepted
    signal textEdited

    implicitWidth: 160
    implicitHeight: 26
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: field.theme.fieldFill
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? field.theme.focusRing : field.theme.cardOutline
    }
    Text {
        anchors.fill: input
        leftPadding: input.leftPadding
        rightPadding: input.rightPadding
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        visible: input.text.length === 0 && input.preeditText.length === 0
        text: field.placeholderText
        color: field.theme.placeholder
        font: input.font
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    TextInput {
        id: input
        anchors.fill: parent
        leftPadding: 8
        rightPadding: 8
        horizontalAlignment: TextInput.AlignLeft
        verticalAlignment: TextInput.AlignVCenter
        focus: true
        clip: true
        selectByMouse: true
        // Every field is a title field: TitleText::maximumTypedUnits, so a paste is cut before layout;
        // the model then keeps TitleText::maximumTyped characters.
        maximumLength: 16000
        font.pixelSize: 12
        color: field.theme.primary
        selectionColor: field.theme.sand
        selectedTextColor: field.theme.charcoal
        Accessible.role: Accessible.EditableText
        Accessible.name: field.placeholderText
        Accessible.description: field.placeholderText
        onAccepted: field.accepted()
        onTextEdited: field.textEdited()
    }
}
