# Recipe of the game's sounds: sox synthesis settings for every effect and music track the game names.
#
# Effects: "name|sox effects" rendered as 22050 Hz mono 16-bit WAV into store/sounds/.
# Effects listed only by name get a short two-tone chime whose pitch comes from the name's hash.
# Music: "folder/name|semitones from A4" rendered as 44100 Hz stereo, 0.25 s a note (a plucked melody
# on the left, the same an octave lower on the right), encoded with oggenc into store/<folder>/.

set(VDR_SOUND_EFFECTS
    "sfx_click|synth 0.05 sine 1800 fade 0 0.05 0.04 vol 0.6"
    "sfx_menu_click|synth 0.06 sine 1400 fade 0 0.06 0.05 vol 0.6"
    "sfx_back|synth 0.08 sine 900:600 fade 0 0.08 0.06 vol 0.6"
    "sfx_ok|synth 0.12 sine 660:990 fade 0 0.12 0.08 vol 0.6"
    "sfx_buy|synth 0.15 square 880:1320 fade 0 0.15 0.1 vol 0.3"
    "sfx_cash|synth 0.2 pluck 1568 fade 0 0.2 0.15 vol 0.7"
    "sfx_nothing|synth 0.12 square 220:180 fade 0 0.12 0.08 vol 0.3"
    "sfx_win|synth 0.6 pluck 523 pluck 659 fade 0 0.6 0.3 vol 0.7"
    "sfx_quest|synth 0.4 sine 784 sine 988 fade 0 0.4 0.2 vol 0.5"
    "sfx_pause|synth 0.1 sine 440 fade 0 0.1 0.08 vol 0.5"
    "sfx_pages|synth 0.15 pinknoise fade 0 0.15 0.1 vol 0.4"
    "sfx_logo_sound|synth 0.8 pluck 392 pluck 587 fade 0 0.8 0.4 vol 0.7"
    "amb_bird_big|synth 0.5 sine 2200:2600 tremolo 9 80 vol 0.3"
    "amb_bird_mid|synth 0.5 sine 2800:3200 tremolo 11 80 vol 0.3"
    "amb_bird_small|synth 0.5 sine 3400:3800 tremolo 13 80 vol 0.3"
    "amb_buzz|synth 0.5 sawtooth 120 tremolo 30 60 vol 0.15"
    "amb_frogs|synth 0.5 square 180 tremolo 6 90 vol 0.15"
    "amb_trees|synth 0.5 pinknoise tremolo 0.5 40 vol 0.2"
    "amb_water|synth 0.5 brownnoise tremolo 2 30 vol 0.3"
    "amb_wvane|synth 0.5 sine 300 tremolo 3 70 vol 0.2")

set(VDR_SOUND_EFFECTS_CHIME
    sfx_alien_plate_fly sfx_animal_steal sfx_bakery sfx_bear_1 sfx_bear_box sfx_bear_fall sfx_building
    sfx_building_ok sfx_butcher sfx_butter sfx_car_door sfx_cat_2 sfx_cheese sfx_chicken sfx_chicken_2
    sfx_chute sfx_city sfx_combometer_up sfx_confectionary sfx_cow_1 sfx_cow_2 sfx_dog_1 sfx_dryer sfx_dye
    sfx_element_get sfx_element_swap sfx_farm sfx_fountain sfx_grill sfx_grond_rub sfx_kolesic
    sfx_menu_clouds_down sfx_menu_clouds_up sfx_mix sfx_mole sfx_mole_coins sfx_mole_kick sfx_mole_laugh
    sfx_mole_still sfx_ok_option_1 sfx_ok_option_2 sfx_parlour sfx_pickup sfx_pig_1 sfx_plant_grass
    sfx_plate_broken sfx_plate_desant sfx_plate_down sfx_plate_land sfx_plate_light sfx_plate_slow
    sfx_plate_sparks sfx_plate_stall sfx_product_off sfx_run_earth sfx_salut sfx_sattelite sfx_sausage
    sfx_separator sfx_sheep_1 sfx_smoke sfx_spin sfx_stone_run sfx_stone_run2 sfx_stone_walk
    sfx_target_finish sfx_target_get sfx_trader_fallout sfx_walk_earth sfx_weaver sfx_well_1 sfx_well_2
    sfx_well_3 sfx_truck_1 sfx_truck_2 sfx_truck_3 sfx_truck_4 sfx_plane_1 sfx_plane_2 sfx_plane_3
    sfx_plane_4)

set(VDR_MUSIC
    "music/music_home|-9 -5 -2 -5 -4 0 3 0 -2 -5 -7 -9"
    "music/music_home2|-9 -2 -5 -2 0 -4 -5 -9"
    "music/music_town|-2 2 5 2 3 7 5 2"
    "music/music_town_quest|-2 5 2 -2 0 3 2 -2"
    "music/music_village|-5 -1 2 -1 0 4 2 -1"
    "music/music_village_quest|-5 2 -1 -5 -3 0 -1 -5"
    "music/music_planet|0 7 12 7 3 10 7 3"
    "music/music_scene|-9 -9 -5 -5 -2 -2 -5 -9"
    "music/music_scene_alt1|-7 -4 0 -4 -7 -4 0 3"
    "music/music_scene_alt2|-12 -8 -5 -8 -12 -8 -5 0"
    "music/music_gramps|-14 -10 -7 -10 -12 -9 -5 -9"
    "sounds/ogg_vdr_irishdance|3 5 7 8 10 8 7 5 3 5 7 3")
