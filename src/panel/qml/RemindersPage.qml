import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// Summary, new reminder, pull hint, quick start, the list and maintenance.
Item {
    id: page

    required property PanelModel model
    readonly property Theme theme: model.theme
    readonly property PanelTexts texts: model.texts

    implicitHeight: column.implicitHeight + 14

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 17
        anchors.rightMargin: 17
        spacing: 12

        SummaryCard {
            Layout.fillWidth: true
            theme: page.theme
            texts: page.texts
            list: page.model.list
        }
        NewReminderButton {
            id: newReminderButton
            Layout.fillWidth: true
            theme: page.theme
            form: page.model.form
        }
        // Made when opened; the form keeps what was typed, not this view.
        Loader {
            Layout.fillWidth: true
            active: page.model.form.open
            visible: active
            sourceComponent: ReminderForm {
                theme: page.theme
                texts: page.texts
                form: page.model.form
                onEscaped: {
                    newReminderButton.forceActiveFocus();
                    page.model.form.toggle();
                }
            }
        }
        PullHintCard {
            Layout.fillWidth: true
            theme: page.theme
            texts: page.texts
            onPressedAt: (x, y) => page.model.startPull(x, y)
        }
        QuickStartSection {
            Layout.fillWidth: true
            theme: page.theme
            texts: page.texts
            choices: page.model.quickStarts
            onChosen: index => page.model.quickStart(index)
        }
        RemindersSection {
            id: remindersSection
            Layout.fillWidth: true
            theme: page.theme
            texts: page.texts
            list: page.model.list
        }
        // A reminder made in the form: its card takes the focus the closed form had.
        Connections {
            target: page.model.form
            function onSaved(entryId) {
                Qt.callLater(remindersSection.focusEntry, entryId);
            }
        }
        MaintenanceSection {
            Layout.fillWidth: true
            Layout.topMargin: 4
            theme: page.theme
            texts: page.texts
            maintenance: page.model.maintenance
        }
    }
}
