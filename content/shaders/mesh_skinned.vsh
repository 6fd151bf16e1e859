// Skinned mesh, vertex part: up to four joints per vertex from "bones", then as mesh.vsh.
//@constant mWorld      c0  4   float4x4
//@constant mView       c4  4   float4x4
//@constant mProjection c8  4   float4x4
//@constant bones       c12 210 float[210]
// bones: 30 joints of 7 registers, each value in x: rotation quaternion x, y, z, w, then position x, y, z.
// A joint moves p to p times its matrix (rotation, then translation), as skinning on the processor does;
// for a quaternion (u, w) that is p - w t + u x t + position, with t = 2 (u x p). Normals get the rotation.
// Blend indices arrive as a D3DCOLOR: bytes 0, 1, 2, 3 of the vertex read as z, y, x, w, each byte / 255.
vs_2_0
def c250, 1785, 0, 1, 0     // 7 registers per joint * 255, zero, one
dcl_position v0
dcl_blendindices v1
dcl_blendweight v2
dcl_normal v3
dcl_texcoord0 v4

mul r0, v1.zyxw, c250.x     // first register of each joint, relative to c12; mova rounds to the nearest
mov r10, c250.y             // skinned position
mov r11, c250.y             // skinned normal

mova a0.x, r0.x            // joint 0
mov r1.x, c12[a0.x].x
mov r1.y, c13[a0.x].x
mov r1.z, c14[a0.x].x
mov r1.w, c15[a0.x].x
mov r2.x, c16[a0.x].x
mov r2.y, c17[a0.x].x
mov r2.z, c18[a0.x].x
crs r3.xyz, r1, v0
add r3.xyz, r3, r3
mad r4.xyz, -r1.w, r3, v0
crs r5.xyz, r1, r3
add r4.xyz, r4, r5
add r4.xyz, r4, r2
mad r10.xyz, r4, v2.x, r10
crs r3.xyz, r1, v3
add r3.xyz, r3, r3
mad r4.xyz, -r1.w, r3, v3
crs r5.xyz, r1, r3
add r4.xyz, r4, r5
mad r11.xyz, r4, v2.x, r11

mova a0.x, r0.y            // joint 1
mov r1.x, c12[a0.x].x
mov r1.y, c13[a0.x].x
mov r1.z, c14[a0.x].x
mov r1.w, c15[a0.x].x
mov r2.x, c16[a0.x].x
mov r2.y, c17[a0.x].x
mov r2.z, c18[a0.x].x
crs r3.xyz, r1, v0
add r3.xyz, r3, r3
mad r4.xyz, -r1.w, r3, v0
crs r5.xyz, r1, r3
add r4.xyz, r4, r5
add r4.xyz, r4, r2
mad r10.xyz, r4, v2.y, r10
crs r3.xyz, r1, v3
add r3.xyz, r3, r3
mad r4.xyz, -r1.w, r3, v3
crs r5.xyz, r1, r3
add r4.xyz, r4, r5
mad r11.xyz, r4, v2.y, r11

mova a0.x, r0.z            // joint 2
mov r1.x, c12[a0.x].x
mov r1.y, c13[a0.x].x
mov r1.z, c14[a0.x].x
mov r1.w, c15[a0.x].x
mov r2.x, c16[a0.x].x
mov r2.y, c17[a0.x].x
mov r2.z, c18[a0.x].x
crs r3.xyz, r1, v0
add r3.xyz, r3, r3
mad r4.xyz, -r1.w, r3, v0
crs r5.xyz, r1, r3
add r4.xyz, r4, r5
add r4.xyz, r4, r2
mad r10.xyz, r4, v2.z, r10
crs r3.xyz, r1, v3
add r3.xyz, r3, r3
mad r4.xyz, -r1.w, r3, v3
crs r5.xyz, r1, r3
add r4.xyz, r4, r5
mad r11.xyz, r4, v2.z, r11

mova a0.x, r0.w            // joint 3
mov r1.x, c12[a0.x].x
mov r1.y, c13[a0.x].x
mov r1.z, c14[a0.x].x
mov r1.w, c15[a0.x].x
mov r2.x, c16[a0.x].x
mov r2.y, c17[a0.x].x
mov r2.z, c18[a0.x].x
crs r3.xyz, r1, v0
add r3.xyz, r3, r3
mad r4.xyz, -r1.w, r3, v0
crs r5.xyz, r1, r3
add r4.xyz, r4, r5
add r4.xyz, r4, r2
mad r10.xyz, r4, v2.w, r10
crs r3.xyz, r1, v3
add r3.xyz, r3, r3
mad r4.xyz, -r1.w, r3, v3
crs r5.xyz, r1, r3
add r4.xyz, r4, r5
mad r11.xyz, r4, v2.w, r11

mov r10.w, c250.z
dp4 r6.x, r10, c0           // world position
dp4 r6.y, r10, c1
dp4 r6.z, r10, c2
dp4 r6.w, r10, c3
dp4 r7.x, r6, c4            // view
dp4 r7.y, r6, c5
dp4 r7.z, r6, c6
dp4 r7.w, r6, c7
dp4 oPos.x, r7, c8          // projection
dp4 oPos.y, r7, c9
dp4 oPos.z, r7, c10
dp4 oPos.w, r7, c11

dp3 r8.x, r11, c0           // world normal
dp3 r8.y, r11, c1
dp3 r8.z, r11, c2

mov oT0.xy, v4
mov oT1.xyz, r8
mov oT2.xyz, r6
