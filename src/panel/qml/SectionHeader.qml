import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// A section's symbol in sand and its title in small spaced capitals.
RowLayout {
    id: header

    required property Theme theme
    property string symbol
    property string title

    spacing: 8
    Accessible.role: Accessible.Heading
    Accessible.focusable: false
    Accessible.name: title

    Symbol { name: header.symbol; size: 11; color: header.theme.sand }
    Text {
        Layout.fillWidth: true
        text: header.title
        color: header.theme.secondary
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 1.1 * header.theme.tracking
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
