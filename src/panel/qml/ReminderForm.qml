import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// A title, a deadline (date, hour and minute, never before now), how it repeats, and "Save reminder".
GlassCard {
    id: card

    required property PanelTexts texts
    required property NewReminderForm form
    // Escape anywhere in the form: it closes, as "Cancel" does.
    signal escaped

    radius: 14
    implicitHeight: column.implicitHeight + 28
    Keys.onEscapePressed: escaped()
    // "New reminder" leads straight to typing the title.
    Component.onCompleted: titleField.forceActiveFocus()

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        GlassTextField {
            id: titleField
            objectName: "reminderTitleField"
            Layout.fillWidth: true
            theme: card.theme
            placeholderText: card.texts.reminderTitle
            text: card.form.title
            onTextEdited: card.form.title = text
            // Return only ends the edit.
            onAccepted: focus = false
        }
        TimeChip {
            objectName: "reminderTimeChip"
            theme: card.theme
            model: card.form.typedTime
        }

        Text {
            text: card.texts.deadline
            color: card.theme.primary
            font.pixelSize: 12
            Accessible.ignored: true
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: -4
            spacing: 6
            PlainButton {
                objectName: "previousDayButton"
                theme: card.theme
                symbol: "chevron.left"
                directional: true
                color: card.theme.primary
                enabled: card.form.canGoToPreviousDay
                tooltip: card.texts.previousDay
                onClicked: card.form.shiftDay(-1)
            }
            Text {
                objectName: "deadlineDate"
                text: card.form.dateText
                color: card.theme.primary
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                Layout.minimumWidth: 92
                Accessible.role: Accessible.StaticText
                Accessible.name: card.texts.deadline + " " + card.form.dueText
                Accessible.focusable: false
            }
            PlainButton {
                objectName: "nextDayButton"
                theme: card.theme
                symbol: "chevron.right"
                directional: true
                color: card.theme.primary
                tooltip: card.texts.nextDay
                onClicked: card.form.shiftDay(1)
            }
            Item { Layout.fillWidth: true }
            // Hours before minutes in every reading direction.
            RowLayout {
                LayoutMirroring.enabled: false
                spacing: 4
                TimeStepper {
                    objectName: "hourStepper"
                    theme: card.theme
                    implicitWidth: card.form.twelveHourClock ? 76 : 58
                    value: card.form.hour
                    displayText: card.form.hourText
                    Accessible.name: card.form.hourName
                    type: text => card.form.typeHour(text)
                    onStepped: steps => card.form.stepHour(steps)
                    onTypingEnded: card.form.endTyping()
                }
                Text {
                    text: ":"
                    color: card.theme.primary
                    font.pixelSize: 12
                    Accessible.ignored: true
                }
                TimeStepper {
                    objectName: "minuteStepper"
                    theme: card.theme
                    value: card.form.minute
                    displayText: card.form.minuteText
                    Accessible.name: card.form.minuteName
                    type: text => card.form.typeMinute(text)
                    onStepped: steps => card.form.stepMinute(steps)
                    onTypingEnded: card.form.endTyping()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                text: card.texts.repeatLabel
                color: card.theme.primary
                font.pixelSize: 12
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true }
            ChoicePicker {
                objectName: "repeatPicker"
                Layout.preferredWidth: 132
                theme: card.theme
                model: card.form.repeatNames
                currentIndex: card.form.repeatIndex
                Accessible.name: card.texts.repeatLabel
                onActivated: index => card.form.setRepeatIndex(index)
            }
            TimeStepper {
                objectName: "repeatIntervalStepper"
                visible: card.form.repeatIntervalShown
                theme: card.theme
                implicitWidth: 64
                value: card.form.repeatInterval
                displayText: card.form.repeatIntervalText
                Accessible.name: card.form.repeatIntervalName
                // Out of the tree while hidden, as it is out of sight.
                Accessible.ignored: !visible
                type: text => card.form.typeRepeatInterval(text)
                onStepped: steps => card.form.stepRepeatInterval(steps)
                onTypingEnded: card.form.endTyping()
            }
        }

        ProminentButton {
            objectName: "saveReminderButton"
            Layout.fillWidth: true
            implicitHeight: 30
            theme: card.theme
            enabled: card.form.canSave
            symbol: "checkmark"
            text: card.texts.saveReminder
            onClicked: card.form.save()
        }
    }
}
