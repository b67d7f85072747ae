import QtQuick
import QtQuick.Shapes

// The sheet behind the whole panel and the title prompt: a backdrop (opaque without a
// compositor), a white wash, a diagonal light, a warm glow from the top-leading corner, a sheen
// over the top 72 points, a shade towards the bottom, and two outlines.
Item {
    id: surface

    required property QtObject theme
    readonly property real radius: 18
    readonly property bool mirrored: LayoutMirroring.enabled

    Rectangle {
        anchors.fill: parent
        radius: surface.radius
        color: surface.theme.backdrop
    }
    Rectangle {
        anchors.fill: parent
        radius: surface.radius
        color: surface.theme.wash
    }
    Shape {
        anchors.fill: parent
        RoundedRectPath {
            rectWidth: surface.width
            rectHeight: surface.height
            topRadius: surface.radius
            fillGradient: LinearGradient {
                x1: surface.mirrored ? surface.width : 0
                y1: 0
                x2: surface.mirrored ? 0 : surface.width
                y2: surface.height
                GradientStop { position: 0; color: surface.theme.diagonalStart }
                GradientStop { position: 0.5; color: surface.theme.diagonalMiddle }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
    Shape {
        anchors.fill: parent
        RoundedRectPath {
            rectWidth: surface.width
            rectHeight: surface.height
            topRadius: surface.radius
            fillGradient: RadialGradient {
                centerX: surface.mirrored ? surface.width : 0
                centerY: 0
                centerRadius: 320
                focalX: centerX
                focalY: 0
                focalRadius: 8
                GradientStop { position: 0; color: surface.theme.glow }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
    Shape {
        anchors.fill: parent
        RoundedRectPath {
            rectWidth: surface.width
            rectHeight: Math.min(72, surface.height)
            topRadius: surface.radius
            bottomRadius: 0
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: 0; y2: surface.height
                GradientStop { position: 0; color: surface.theme.sheenTop }
                GradientStop { position: 0.5; color: surface.theme.sheenMiddle }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
    Shape {
        anchors.fill: parent
        RoundedRectPath {
            rectWidth: surface.width
            rectHeight: surface.height
            topRadius: surface.radius
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: 0; y2: surface.height
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: surface.theme.shade }
            }
        }
    }
    Shape {
        anchors.fill: parent
        RoundedRingPath {
            rectWidth: surface.width
            rectHeight: surface.height
            radius: surface.radius
            lineWidth: 0.9
            fillGradient: LinearGradient {
                x1: surface.mirrored ? surface.width : 0
                y1: 0
                x2: surface.mirrored ? 0 : surface.width
                y2: surface.height
                GradientStop { position: 0; color: surface.theme.outlineStart }
                GradientStop { position: 1; color: surface.theme.outlineEnd }
            }
        }
    }
    Shape {
        x: 1.2
        y: 1.2
        width: surface.width - 2.4
        height: surface.height - 2.4
        RoundedRingPath {
            rectWidth: surface.width - 2.4
            rectHeight: surface.height - 2.4
            radius: surface.radius - 1.2
            lineWidth: 0.6
            fillColor: surface.theme.innerOutline
        }
    }
}
