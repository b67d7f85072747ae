import QtQuick
import QtQuick.Shapes
import Brisvale.Panel

// The sheet behind the whole panel and the title prompt: a backdrop (opaque without a
// compositor), a white wash, a diagonal light in the screen blend, a warm glow from the
// top-leading corner, a sheen over the top 72 points, a shade towards the bottom (one image,
// GlassProvider), and two outlines.
Item {
    id: surface

    required property Theme theme
    readonly property real radius: theme.cornerRadius
    readonly property bool mirrored: LayoutMirroring.enabled

    // Painted as one image for each size and look: the diagonal light is blended with the screen
    // mode, which plain items cannot do.
    Image {
        objectName: "glassLayers"
        anchors.fill: parent
        source: surface.width > 0 && surface.height > 0
                ? "image://glass/" + surface.width + "/" + surface.height + "/" + (surface.mirrored ? 1 : 0)
                  + "/" + surface.theme.glassLayers
                : ""
        sourceSize: Qt.size(Math.ceil(surface.width * Screen.devicePixelRatio),
                            Math.ceil(surface.height * Screen.devicePixelRatio))
        cache: false
        smooth: false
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
