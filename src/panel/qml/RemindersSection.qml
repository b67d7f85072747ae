import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// "YOUR REMINDERS" with its count, the advance-alert hint, the cards or the empty state, and the
// store's last message.
ColumnLayout {
    id: section

    required property Theme theme
    required property PanelTexts texts
    required property ReminderListModel list
    // Where the keyboard's focus goes after a card was made or deleted.
    function focusEntry(id) {
        cards.focusCard(list.rowOf(id));
    }

    spacing: 9

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: section.texts.yourReminders
            color: section.theme.secondary
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 1.3 * section.theme.tracking
            Accessible.role: Accessible.Heading
            Accessible.focusable: false
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "totalCount"
            text: section.list.totalCountText
            color: section.theme.secondary
            font.pixelSize: 10
            font.weight: Font.Medium
            Accessible.role: Accessible.StaticText
            Accessible.focusable: false
            Accessible.name: section.list.totalCountName
        }
    }

    RowLayout {
        objectName: "advanceHint"
        visible: section.list.advanceHintShown
        spacing: 5
        Symbol { name: "bell.badge"; size: 10; color: section.theme.secondary }
        Text {
            text: section.texts.advanceHint
            color: section.theme.secondary
            font.pixelSize: 10
            Accessible.role: Accessible.StaticText
            Accessible.focusable: false
            Accessible.name: text
        }
    }

    GlassCard {
        objectName: "emptyState"
        visible: section.list.empty
        Layout.fillWidth: true
        implicitHeight: emptyColumn.implicitHeight + 44
        theme: section.theme
        radius: 15
        Accessible.role: Accessible.StaticText
        Accessible.focusable: false
        Accessible.name: section.texts.nothingScheduled
        ColumnLayout {
            id: emptyColumn
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                Layout.alignment: Qt.AlignHCenter
                name: "sparkle"
                size: 20
                color: section.theme.sand
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: section.texts.nothingScheduled
                color: section.theme.primary
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: section.texts.addToStart
                color: section.theme.secondary
                font.pixelSize: 11
            }
        }
    }

    Item {
        visible: !section.list.empty
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(cards.contentHeight + 2, 260)

        ListView {
            id: cards
            objectName: "reminderList"
            anchors.fill: parent
            // The bar stands beside the cards, never over them.
            anchors.rightMargin: scrollBar.visible ? scrollBar.width + 2 : 0
            topMargin: 1
            bottomMargin: 1
            spacing: 7
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Cards are built ahead, so that Tab reaches them (up to a bound, for very long lists).
            cacheBuffer: Math.min(count, 200) * 80
            model: section.list
            Accessible.role: Accessible.List
            // Down and Up from a card's header move to the next or the previous card.
            function focusCard(row) {
                if (row < 0 || row >= count)
                    return;
                positionViewAtIndex(row, ListView.Contain);
                const card = itemAtIndex(row);
                if (card)
                    card.focusHeader();
            }
            Accessible.name: section.texts.yourReminders
            delegate: ReminderCard {
                width: cards.width
                theme: section.theme
                texts: section.texts
                list: section.list
            }
        }
        FlickScrollBar {
            id: scrollBar
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            theme: section.theme
            flickable: cards
            name: section.texts.scrollReminders
        }
    }

    RowLayout {
        objectName: "messageBanner"
        visible: section.list.message.length > 0
        Layout.fillWidth: true
        Layout.margins: 10
        spacing: 6
        Text {
            objectName: "messageText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: section.list.message
            color: section.theme.secondary
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.focusable: false
            Accessible.name: text
        }
        PlainButton {
            objectName: "dismissMessageButton"
            Layout.alignment: Qt.AlignTop
            theme: section.theme
            symbol: "xmark.circle.fill"
            symbolSize: 13
            tooltip: section.texts.close
            onClicked: section.list.dismissMessage()
        }
    }
}
