import QtQuick

// A bundled symbol, tinted, at a size in points; directional ones turn around right to left.
Item {
    id: symbol

    property string name
    property color color: "black"
    property real size: 12
    property bool directional: false

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        // Drawn at twice the size, so it stays sharp on a scaled screen.
        sourceSize.width: Math.ceil(symbol.size * 2)
        sourceSize.height: Math.ceil(symbol.size * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mirror: symbol.directional && symbol.LayoutMirroring.enabled
        source: symbol.name.length > 0 ? "image://symbol/" + symbol.name + "/" + String(symbol.color).substring(1) : ""
    }
}
