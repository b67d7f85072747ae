import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// How many reminders are active, and whether all is clear.
GlassCard {
    id: card

    required property PanelTexts texts
    required property ReminderListModel list

    radius: 16
    implicitHeight: row.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: texts.activeReminders + " " + list.activeCountText + ", " + list.summaryText

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        ColumnLayout {
            spacing: 4
            Text {
                text: card.texts.activeReminders
                color: card.theme.secondary
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.letterSpacing: 1.4 * card.theme.tracking
                Accessible.ignored: true
            }
            Text {
                objectName: "activeCount"
                text: card.list.activeCountText
                color: card.theme.primary
                font.pixelSize: 29
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }
        Item { Layout.fillWidth: true }
        RowLayout {
            spacing: 5
            Symbol { name: card.list.summarySymbol; size: 12; color: card.theme.secondary }
            Text {
                objectName: "summaryText"
                text: card.list.summaryText
                color: card.theme.secondary
                font.pixelSize: 11
                font.weight: Font.Medium
                Accessible.ignored: true
            }
        }
    }
}
