import QtQuick
import QtQuick.Shapes

// The band between a rounded rectangle and the same one inset by lineWidth: an outline drawn
// inside the border that can be filled with a gradient.
ShapePath {
    id: path

    property real rectWidth: 0
    property real rectHeight: 0
    property real radius: 0
    property real lineWidth: 1

    readonly property real r: Math.max(0, Math.min(radius, rectWidth / 2, rectHeight / 2))
    readonly property real i: lineWidth
    readonly property real ri: Math.max(0, r - lineWidth)

    strokeWidth: -1
    strokeColor: "transparent"
    fillRule: ShapePath.OddEvenFill
    startX: r
    startY: 0

    PathLine { x: path.rectWidth - path.r; y: 0 }
    PathArc { x: path.rectWidth; y: path.r; radiusX: path.r; radiusY: path.r }
    PathLine { x: path.rectWidth; y: path.rectHeight - path.r }
    PathArc { x: path.rectWidth - path.r; y: path.rectHeight; radiusX: path.r; radiusY: path.r }
    PathLine { x: path.r; y: path.rectHeight }
    PathArc { x: 0; y: path.rectHeight - path.r; radiusX: path.r; radiusY: path.r }
    PathLine { x: 0; y: path.r }
    PathArc { x: path.r; y: 0; radiusX: path.r; radiusY: path.r }

    PathMove { x: path.i + path.ri; y: path.i }
    PathLine { x: path.rectWidth - path.i - path.ri; y: path.i }
    PathArc { x: path.rectWidth - path.i; y: path.i + path.ri; radiusX: path.ri; radiusY: path.ri }
    PathLine { x: path.rectWidth - path.i; y: path.rectHeight - path.i - path.ri }
    PathArc { x: path.rectWidth - path.i - path.ri; y: path.rectHeight - path.i; radiusX: path.ri; radiusY: path.ri }
    PathLine { x: path.i + path.ri; y: path.rectHeight - path.i }
    PathArc { x: path.i; y: path.rectHeight - path.i - path.ri; radiusX: path.ri; radiusY: path.ri }
    PathLine { x: path.i; y: path.i + path.ri }
    PathArc { x: path.i + path.ri; y: path.i; radiusX: path.ri; radiusY: path.ri }
}
