// Textured, lit mesh, vertex part: world, view and projection transforms; world normal and position for the lighting.
//@constant mWorld      c0 4 float4x4
//@constant mView       c4 4 float4x4
//@constant mProjection c8 4 float4x4
// The engine uploads each matrix transposed, so register k holds column k: "dp4 x, v, c(k)" is v times M.
vs_2_0
dcl_position v0
dcl_normal v1
dcl_texcoord0 v2

dp4 r0.x, v0, c0            // world position
dp4 r0.y, v0, c1
dp4 r0.z, v0, c2
dp4 r0.w, v0, c3
dp4 r1.x, r0, c4            // view
dp4 r1.y, r0, c5
dp4 r1.z, r0, c6
dp4 r1.w, r0, c7
dp4 oPos.x, r1, c8          // projection
dp4 oPos.y, r1, c9
dp4 oPos.z, r1, c10
dp4 oPos.w, r1, c11

dp3 r2.x, v1, c0            // world normal: the rotation block only
dp3 r2.y, v1, c1
dp3 r2.z, v1, c2

mov oT0.xy, v2
mov oT1.xyz, r2
mov oT2.xyz, r0
