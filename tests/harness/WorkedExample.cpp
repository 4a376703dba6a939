#include "harness/WorkedExample.h"

QStringList WorkedExampleRows(bool german)
{
    QStringList rows = {
        "Results:",
        "      Pixel position of Sun 1: x:400, y:300, r:200",
        "      Pixel position of Sun 2: x:700, y:300, r:200",
        "  Pixel position of Mercury 1: x:500, y:200, r:  2",
        "  Pixel position of Mercury 2: x:800, y:200, r:  2",
        "        angle of displacement:   0.00°",
        "",
        " relative Position of Mercury 1:",
        " =============================",
        "                        rho1': 0.7071    (0.7071 ± 0.0023)",
        "             position angle 1:  45.00°   (45.00° ± 0.16°)",
        "                          x1': 0.500000  (0.5000 ± 0.0023)",
        "                          y1': 0.500000  (0.5000 ± 0.0019)",
        "",
        " relative Position of Mercury 2:",
        " ===============================",
        "                        rho2': 0.7071    (0.7071 ± 0.0023)",
        "             position angle 2:  45.00°   (45.00° ± 0.21°)",
        "                          x2': 0.500000  (0.5000 ± 0.0023)",
        "                          y2': 0.500000  (0.5000 ± 0.0026)",
        "",
        "    angular radius of the Sun: 16.00'    (16.000' ± 0.027')",
    };
    if (german) {
        rows[0] = "Ergebnisse";
        rows[1] = "    Pixel position of Sonne 1: x:400, y:300, r:200";
        rows[2] = "    Pixel position of Sonne 2: x:700, y:300, r:200";
        rows[5] = "    Richtung der Verschiebung:   0.00°";
        rows[10] = "            Positionswinkel 1:  45.00°   (45.00° ± 0.16°)";
        rows[17] = "            Positionswinkel 2:  45.00°   (45.00° ± 0.21°)";
        rows[21] = "        Winkelradius der Sonne 16.00'    (16.000' ± 0.027')";
    }
    return rows;
}
