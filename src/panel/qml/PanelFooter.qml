import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import QtQml.Models

// Settings, tips, the appearance menu and quit, on a faint band under a hairline.
Item {
    id: footer

    required property QtObject theme
    required property QtObject texts
    required property QtObject navigation
    signal quitRequested

    implicitHeight: row.implicitHeight + 30

    Shape {
        anchors.fill: parent
        RoundedRectPath {
            rectWidth: footer.width
            rectHeight: footer.height
            topRadius: 0
            bottomRadius: 18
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
            directional: footer.navigation.settings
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
            tooltip: footer.theme.appearanceTooltip
            Accessible.role: Accessible.ButtonMenu
            contentItem: Item {
                implicitWidth: appearanceRow.implicitWidth
                implicitHeight: appearanceRow.implicitHeight
                RowLayout {
                    id: appearanceRow
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol { name: "circle.lefthalf.filled"; size: 13; color: footer.theme.secondary }
                    Symbol { name: "chevron.down"; size: 9; color: footer.theme.secondary }
                }
            }
            onClicked: appearanceMenuLoader.active = true

            // Made only when opened, so an opening of the panel does not pay for it.
            Loader {
                id: appearanceMenuLoader
                active: false
                sourceComponent: Item {
                    Menu {
                        id: appearanceMenu
                        objectName: "appearanceMenu"
                        Component.onCompleted: open()
                        // Gone once closed; made again at the next click.
                        onClosed: Qt.callLater(() => { appearanceMenuLoader.active = false; })
                        y: -height - 4
                        title: footer.texts.appearance
                        Instantiator {
                            model: footer.theme.appearanceChoices
                            delegate: MenuItem {
                                required property var modelData
                                text: modelData.text
                                checkable: true
                                checked: modelData.selected
                                icon.source: "image://symbol/" + modelData.symbol + "/" + String(footer.theme.primary).substring(1)
                                icon.width: 14
                                icon.height: 14
                                icon.color: "transparent"
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: text
                                onTriggered: footer.theme.setAppearance(modelData.value)
                            }
                            onObjectAdded: (index, object) => appearanceMenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => appearanceMenu.removeItem(object)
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
