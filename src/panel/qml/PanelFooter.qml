import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Brisvale.Panel

// Settings, tips, the appearance menu and quit, on a faint band under a hairline.
Item {
    id: footer

    required property Theme theme
    required property PanelTexts texts
    required property Navigation navigation
    signal quitRequested

    implicitHeight: row.implicitHeight + 30

    Shape {
        anchors.fill: parent
        RoundedRectPath {
            rectWidth: footer.width
            rectHeight: footer.height
            topRadius: 0
            bottomRadius: footer.theme.cornerRadius
            fillColor: footer.theme.footerFill
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: footer.theme.hairline
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 16

        PlainButton {
            objectName: "settingsButton"
            theme: footer.theme
            font.pixelSize: 12
            text: footer.navigation.settingsButtonText
            symbol: footer.navigation.settingsButtonSymbol
            directional: footer.navigation.settingsButtonDirectional
            tooltip: footer.navigation.settingsButtonTooltip
            onClicked: footer.navigation.pressSettings()
        }
        PlainButton {
            objectName: "tipsButton"
            theme: footer.theme
            symbol: "keyboard"
            symbolSize: 14
            tooltip: footer.navigation.tipsTooltip
            onClicked: footer.navigation.pressTips()
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }

        PlainButton {
            id: appearanceButton
            objectName: "appearanceButton"
            theme: footer.theme
            symbol: "circle.lefthalf.filled"
            symbolSize: 13
            trailingSymbol: "chevron.down"
            tooltip: footer.theme.appearanceTooltip
            tooltipSuppressed: appearanceMenu.active
            Accessible.role: Accessible.ButtonMenu
            onClicked: appearanceMenu.active = true

            // Made only while open, so an opening of the panel does not pay for it.
            Loader {
                id: appearanceMenu
                active: false
                sourceComponent: Popover {
                    id: popover
                    objectName: "appearanceMenu"
                    theme: footer.theme
                    anchorItem: appearanceButton
                    frameWidth: Math.max(150, choices.widest)
                    preferAbove: true
                    Accessible.role: Accessible.PopupMenu
                    Accessible.name: footer.texts.appearance
                    onClosed: Qt.callLater(() => { appearanceMenu.active = false; })

                    // By keyboard: the chosen row has the focus, the arrows move it, Return
                    // chooses, and Tab closes the menu rather than leave it open behind.
                    Keys.onTabPressed: { anchorItem.forceActiveFocus(); closed(); }
                    Keys.onBacktabPressed: { anchorItem.forceActiveFocus(); closed(); }
                    Column {
                        id: choices
                        property real widest: 0
                        width: parent.width
                        function move(by) {
                            const rows = Array.from(children).filter(row => row.objectName.startsWith("appearance-"));
                            const at = rows.findIndex(row => row.activeFocus);
                            const next = rows[Math.max(0, Math.min(rows.length - 1, at + by))];
                            if (next)
                                next.forceActiveFocus(Qt.TabFocusReason);
                        }
                        Repeater {
                            model: footer.theme.appearanceChoices
                            ChoiceRow {
                                required property var modelData
                                objectName: "appearance-" + modelData.value
                                width: choices.width
                                theme: footer.theme
                                symbol: modelData.symbol
                                text: modelData.text
                                chosen: modelData.selected
                                focus: modelData.selected
                                highlighted: activeFocus
                                Keys.onDownPressed: choices.move(1)
                                Keys.onUpPressed: choices.move(-1)
                                Accessible.role: Accessible.RadioButton
                                Component.onCompleted: choices.widest = Math.max(choices.widest, implicitWidth)
                                // Closed first: the choice remakes these rows.
                                onClicked: {
                                    const value = modelData.value;
                                    popover.anchorItem.forceActiveFocus();
                                    popover.closed();
                                    footer.theme.setAppearance(value);
                                }
                            }
                        }
                    }
                }
            }
        }
        PlainButton {
            objectName: "quitButton"
            theme: footer.theme
            symbol: "power"
            symbolSize: 14
            tooltip: footer.texts.quit
            onClicked: footer.quitRequested()
        }
    }
}
