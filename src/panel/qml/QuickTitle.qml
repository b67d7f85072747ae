import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// Right after a pull: "Reminder saved", when it falls due, and a field for a title.
// Return saves the text as typed; Escape closes, keeping a trimmed title or removing the timer.
FocusScope {
    id: root

    required property QuickTitleModel model
    readonly property Theme theme: model.theme
    readonly property PanelTexts texts: model.texts
    // The window draws it around the sheet, where a compositor can show it.
    readonly property color shadowColor: theme.shadow

    implicitWidth: 342
    implicitHeight: content.implicitHeight + 40
    LayoutMirroring.enabled: theme.rightToLeft
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.Dialog
    Accessible.name: texts.reminderSaved

    Keys.onEscapePressed: model.close()
    Keys.onReturnPressed: model.save()
    Keys.onEnterPressed: model.save()

    GlassSurface {
        anchors.fill: parent
        theme: root.theme
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        RowLayout {
            spacing: 10
            Symbol { name: "checkmark.circle.fill"; size: 25; color: root.theme.sand }
            ColumnLayout {
                spacing: 3
                Text {
                    objectName: "savedTitle"
                    text: root.texts.reminderSaved
                    color: root.theme.primary
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.focusable: false
                    Accessible.name: text
                }
                Text {
                    objectName: "durationLine"
                    text: root.model.durationText
                    color: root.theme.secondary
                    font.pixelSize: 11
                    Accessible.role: Accessible.StaticText
                    Accessible.focusable: false
                    Accessible.name: text
                }
            }
        }
        Text {
            objectName: "dueLine"
            text: root.model.dueText
            color: root.theme.secondary
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.focusable: false
            Accessible.name: text
        }
        GlassTextField {
            id: titleField
            objectName: "titleField"
            Layout.fillWidth: true
            theme: root.theme
            placeholderText: root.texts.optionalTitle
            text: root.model.title
            onTextEdited: root.model.title = text
            onAccepted: root.model.save()
        }
        TimeChip {
            objectName: "timeChip"
            theme: root.theme
            model: root.model.typedTime
        }
        RowLayout {
            Layout.fillWidth: true
            GlassButton {
                objectName: "closeButton"
                radius: 8
                theme: root.theme
                text: root.texts.close
                textWeight: Font.Normal
                onClicked: root.model.close()
            }
            Item { Layout.fillWidth: true }
            ProminentButton {
                objectName: "saveTitleButton"
                theme: root.theme
                text: root.texts.saveTitle
                onClicked: root.model.save()
            }
        }
    }

    // Ready for typing as soon as the prompt shows, one turn after it is placed; it may be gone by
    // then, when closed at once.
    Component.onCompleted: Qt.callLater(() => {
        if (titleField)
            titleField.forceActiveFocus();
    })
}
