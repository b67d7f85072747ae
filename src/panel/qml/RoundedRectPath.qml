import QtQuick
import QtQuick.Shapes

// A rounded rectangle as a shape path, with its own radius for the top and the bottom corners.
ShapePath {
    id: path

    property real left: 0
    property real top: 0
    property real rectWidth: 0
    property real rectHeight: 0
    property real topRadius: 0
    property real bottomRadius: topRadius

    readonly property real right: left + rectWidth
    readonly property real bottom: top + rectHeight
    readonly property real rt: Math.max(0, Math.min(topRadius, rectWidth / 2, rectHeight / 2))
    readonly property real rb: Math.max(0, Math.min(bottomRadius, rectWidth / 2, rectHeight / 2))

    strokeWidth: -1
    strokeColor: "transparent"
    startX: left + rt
    startY: top

    PathLine { x: path.right - path.rt; y: path.top }
    PathArc { x: path.right; y: path.top + path.rt; radiusX: path.rt; radiusY: path.rt }
    PathLine { x: path.right; y: path.bottom - path.rb }
    PathArc { x: path.right - path.rb; y: path.bottom; radiusX: path.rb; radiusY: path.rb }
    PathLine { x: path.left + path.rb; y: path.bottom }
    PathArc { x: path.left; y: path.bottom - path.rb; radiusX: path.rb; radiusY: path.rb }
    PathLine { x: path.left; y: path.top + path.rt }
    PathArc { x: path.left + path.rt; y: path.top; radiusX: path.rt; radiusY: path.rt }
}
