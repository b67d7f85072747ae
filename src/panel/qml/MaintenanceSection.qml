import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// "Delete expired reminders" and "Delete all…".
ColumnLayout {
    id: section

    required property Theme theme
    required property PanelTexts texts
    required property Maintenance maintenance

    spacing: 9

    SectionHeader {
        Layout.fillWidth: true
        theme: section.theme
        symbol: "wrench.adjustable"
        title: section.texts.maintenance
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 9
        MaintenanceButton {
            objectName: "deleteExpiredButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            theme: section.theme
            symbol: "trash"
            text: section.texts.deleteExpired
            enabled: section.maintenance.canDeleteExpired
            onClicked: section.maintenance.deleteExpired()
        }
        MaintenanceButton {
            id: deleteAllButton
            objectName: "deleteAllButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            theme: section.theme
            symbol: "trash.slash"
            text: section.texts.deleteAll
            enabled: section.maintenance.canDeleteAll
            onClicked: section.maintenance.requestDeleteAll()
        }
    }

    // The dialog gone, the focus comes back to its button while that still has work to do.
    Connections {
        target: section.maintenance
        function onConfirmingChanged() {
            if (!section.maintenance.confirming && deleteAllButton.enabled)
                deleteAllButton.forceActiveFocus(Qt.TabFocusReason);
        }
    }
}
