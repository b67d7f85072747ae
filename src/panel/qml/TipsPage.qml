import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// "Keyboard & gestures": five short tips.
Item {
    id: page

    required property Theme theme
    required property PanelTexts texts

    implicitHeight: column.implicitHeight + 14 + 24

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 14
        spacing: 15

        SectionHeader {
            Layout.fillWidth: true
            theme: page.theme
            symbol: "keyboard"
            title: page.texts.tipsTitle
        }
        TipCard { theme: page.theme; symbol: "hand.draw"; title: page.texts.tipDragTitle; body: page.texts.tipDragText }
        TipCard { theme: page.theme; symbol: "alt"; title: page.texts.tipAltTitle; body: page.texts.tipAltText }
        TipCard { theme: page.theme; symbol: "plus.circle"; title: page.texts.tipNewTitle; body: page.texts.tipNewText }
        TipCard { theme: page.theme; symbol: "clock"; title: page.texts.tipQuickTitle; body: page.texts.tipQuickText }
        TipCard { theme: page.theme; symbol: "return"; title: page.texts.tipReturnTitle; body: page.texts.tipReturnText }
    }
}
