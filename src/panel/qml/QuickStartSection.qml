import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// "QUICK START" and the three buttons that start an untitled timer at once.
ColumnLayout {
    id: section

    required property Theme theme
    required property PanelTexts texts
    required property var choices
    signal chosen(int index)

    spacing: 9

    Text {
        text: section.texts.quickStart
        color: section.theme.secondary
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 1.3 * section.theme.tracking
        Accessible.role: Accessible.Heading
        Accessible.focusable: false
        Accessible.name: text
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 9
        Repeater {
            model: section.choices
            GlassButton {
                required property var modelData
                required property int index
                objectName: "quickStart" + modelData.seconds
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 36
                theme: section.theme
                radius: 11
                text: modelData.text
                onClicked: section.chosen(index)
            }
        }
    }
}
