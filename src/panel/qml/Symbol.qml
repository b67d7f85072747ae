import QtQuick

// A bundled symbol, tinted, at a size in points; directional ones turn around right to left.
Image {
    id: symbol

    property string name
    property color color: "black"
    property real size: 12
    property bool directional: false

    width: size
    height: size
    sourceSize.width: Math.ceil(size * 2)
    sourceSize.height: Math.ceil(size * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    mirror: directional && LayoutMirroring.enabled
    source: name.length > 0 ? "image://symbol/" + name + "/" + String(color).substring(1) : ""
    Accessible.ignored: true
}
