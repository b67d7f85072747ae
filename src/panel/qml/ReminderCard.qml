import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// One entry: its bar, live countdown line, title and chevron, and for a series its rule in words;
// expanded, its deadline and the actions "Rename", "Repeat", "Stop repeating" (for a series) and
// "Delete", or the title editor.
GlassCard {
    id: card

    required property PanelTexts texts
    required property ReminderListModel list
    required property string entryId
    required property string title
    required property string countdown
    required property bool completed
    required property bool expanded
    required property bool editing
    required property string dueText
    required property string repeatText
    required property int index

    function focusHeader() {
        headerButton.forceActiveFocus(Qt.TabFocusReason);
    }

    objectName: "card-" + entryId
    radius: 13
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        Pressable {
            id: headerButton
            objectName: "cardHeader"
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 24
            theme: card.theme
            focusRadius: card.radius
            Accessible.name: card.title + ", " + card.countdown + (card.repeatText ? ", " + card.repeatText : "")
            Accessible.description: card.expanded ? card.dueText : ""
            onClicked: card.list.toggle(card.entryId)
            Keys.onDownPressed: card.ListView.view.focusCard(card.index + 1)
            Keys.onUpPressed: card.ListView.view.focusCard(card.index - 1)
            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 11
                Rectangle {
                    Layout.preferredWidth: 3
                    Layout.preferredHeight: 31
                    radius: 2
                    color: card.completed ? card.theme.inactiveBar : card.theme.sand
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "countdownLine"
                        Layout.fillWidth: true
                        text: card.countdown
                        color: card.theme.secondary
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "cardTitle"
                        Layout.fillWidth: true
                        text: card.title
                        // Follows the panel's direction whatever the title's language.
                        horizontalAlignment: Text.AlignLeft
                        color: card.theme.primary
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        visible: card.repeatText.length > 0
                        Layout.fillWidth: true
                        spacing: 4
                        Symbol {
                            objectName: "repeatSymbol"
                            name: "repeat"
                            size: 10
                            color: card.theme.secondary
                        }
                        Text {
                            objectName: "repeatText"
                            Layout.fillWidth: true
                            text: card.repeatText
                            color: card.theme.secondary
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                    }
                }
                Symbol {
                    name: card.expanded ? "chevron.up" : "chevron.down"
                    size: 10
                    color: card.theme.tertiary
                }
            }
        }

        // Made when expanded, so a list of closed cards stays light.
        Loader {
            active: card.expanded
            visible: active
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 13
            sourceComponent: ColumnLayout {
                spacing: 8

                Text {
                    objectName: "dueText"
                    text: card.dueText
                    color: card.theme.secondary
                    font.pixelSize: 11
                    Accessible.role: Accessible.StaticText
                    Accessible.focusable: false
                    Accessible.name: text
                }
                RowLayout {
                    visible: !card.editing
                    spacing: 15
                    PlainButton {
                        objectName: "renameButton"
                        theme: card.theme
                        color: card.theme.primary
                        font.pixelSize: 11
                        text: card.texts.rename
                        onClicked: card.list.beginRename(card.entryId)
                    }
                    PlainButton {
                        objectName: "repeatButton"
                        theme: card.theme
                        color: card.theme.primary
                        font.pixelSize: 11
                        text: card.texts.repeat
                        onClicked: card.list.repeat(card.entryId)
                    }
                    PlainButton {
                        objectName: "stopRepeatingButton"
                        visible: card.repeatText.length > 0
                        theme: card.theme
                        color: card.theme.primary
                        font.pixelSize: 11
                        text: card.texts.stopRepeating
                        onClicked: card.list.stopRepeating(card.entryId)
                    }
                    PlainButton {
                        objectName: "deleteButton"
                        theme: card.theme
                        color: card.theme.primary
                        font.pixelSize: 11
                        text: card.texts.remove
                        onClicked: {
                            // The next card takes the focus, or the previous one after the last.
                            const view = card.ListView.view;
                            const row = card.index;
                            card.list.remove(card.entryId);
                            Qt.callLater(() => view.focusCard(Math.min(row, view.count - 1)));
                        }
                    }
                }
                Loader {
                    active: card.editing
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: RowLayout {
                        spacing: 8
                        GlassTextField {
                            id: nameField
                            objectName: "renameField"
                            Layout.fillWidth: true
                            theme: card.theme
                            placeholderText: card.texts.title
                            text: card.list.name
                            onTextEdited: card.list.name = text
                            onAccepted: {
                                headerButton.forceActiveFocus();
                                card.list.commitRename();
                            }
                            Keys.onEscapePressed: {
                                headerButton.forceActiveFocus();
                                card.list.cancelRename();
                            }
                            Component.onCompleted: forceActiveFocus()
                        }
                        ProminentButton {
                            objectName: "renameSaveButton"
                            implicitWidth: Math.max(60, implicitContentWidth + 20)
                            implicitHeight: 26
                            radius: 6
                            theme: card.theme
                            text: card.texts.save
                            onClicked: {
                                headerButton.forceActiveFocus();
                                card.list.commitRename();
                            }
                        }
                    }
                }
            }
        }
    }
}
