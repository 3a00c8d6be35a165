// The FFmpeg functions the media engine calls, each resolved once by its
// exported name through the loader's resolver (DLLManager.h). Engine code
// calls them as api.name(...); the signatures are those of the FFmpeg 5.1
// headers. A run starts only when every name of the table resolved and the
// loaded libraries have the major versions the headers describe.
#pragma once

#include "FFHeaders.h"

#include <string>

#define VM_FFAPI_FUNCTIONS(X) \
    X(avutil_version) X(avcodec_version) X(avformat_version) X(avfilter_version) \
    X(avdevice_version) X(swscale_version) X(swresample_version) \
    X(avdevice_register_all) X(avdevice_list_input_sources) X(avdevice_free_list_devices) \
    X(avformat_network_init) X(avformat_network_deinit) \
    X(av_log_set_callback) X(av_log_set_level) X(av_log_get_level) X(av_log_set_flags) \
    X(av_log_format_line2) \
    X(av_strerror) X(av_strtod) X(av_parse_time) X(av_parse_video_size) X(av_parse_video_rate) \
    X(av_parse_ratio) X(av_opt_get_key_value) \
    X(av_mallocz) X(av_free) X(av_freep) X(av_get_token) \
    X(av_dict_set) X(av_dict_get) X(av_dict_copy) X(av_dict_free) \
    X(av_opt_find) X(av_opt_set) X(av_opt_get_int) \
    X(av_get_pix_fmt) X(av_get_sample_fmt) \
    X(av_channel_layout_from_string) X(av_channel_layout_default) X(av_channel_layout_describe) \
    X(av_channel_layout_uninit) \
    X(av_frame_free) X(av_expr_free) \
    X(avcodec_get_class) X(avcodec_find_decoder) X(avcodec_find_decoder_by_name) \
    X(avcodec_find_encoder) X(avcodec_find_encoder_by_name) X(avcodec_descriptor_get_by_name) \
    X(avcodec_alloc_context3) X(avcodec_free_context) X(avcodec_parameters_to_context) \
    X(av_get_exact_bits_per_sample) X(av_bsf_get_by_name) \
    X(avsubtitle_free) \
    X(avformat_get_class) X(av_find_input_format) X(avformat_alloc_context) \
    X(avformat_open_input) X(avformat_find_stream_info) X(avformat_close_input) \
    X(avformat_seek_file) X(av_dump_format) X(avformat_match_stream_specifier) \
    X(avformat_alloc_output_context2) X(avformat_free_context) X(avformat_new_stream) \
    X(avformat_query_codec) X(av_guess_codec) X(av_filename_number_test) \
    X(avio_check) X(avio_open2) X(avio_closep) X(avio_size) X(avio_read) X(avio_write) \
    X(avio_flush) \
    X(avfilter_graph_free) X(avfilter_inout_free) X(avfilter_pad_get_type) \
    X(sws_get_class) X(sws_alloc_context) X(sws_freeContext) \
    X(sws_isSupportedInput) X(sws_isSupportedOutput) X(swr_get_class) \
    X(av_malloc) X(av_samples_get_buffer_size) X(av_samples_fill_arrays) X(av_samples_set_silence) \
    X(avio_seek) X(av_opt_next) \
    X(av_demuxer_iterate) X(av_muxer_iterate) X(av_guess_format) X(avio_enum_protocols) \
    X(avcodec_descriptor_next) X(avcodec_descriptor_get) X(av_codec_iterate) \
    X(av_codec_is_decoder) X(av_codec_is_encoder) X(av_bsf_iterate) \
    X(av_filter_iterate) X(avfilter_filter_pad_count) X(avfilter_get_class) \
    X(av_pix_fmt_desc_next) X(av_pix_fmt_desc_get_id) X(av_get_bits_per_pixel) X(av_get_pix_fmt_name) \
    X(av_get_sample_fmt_name) X(av_get_sample_fmt_string) \
    X(av_channel_name) X(av_channel_description) X(av_channel_layout_standard) \
    X(av_channel_layout_channel_from_index) X(av_max_alloc) X(av_parse_cpu_caps) X(av_force_cpu_flags) \
    /* transcode set-up, loop, encoding and progress */ \
    X(av_gettime) X(av_usleep) X(av_rescale_q) X(av_rescale_q_rnd) X(av_compare_ts) \
    X(av_rescale_delta) X(av_reduce) X(av_d2q) X(av_find_nearest_q_idx) X(av_expr_parse) \
    X(av_expr_eval) X(av_read_frame) X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) \
    X(av_packet_ref) X(av_packet_move_ref) X(av_pkt_dump_log2) X(av_packet_get_side_data) \
    X(av_interleaved_write_frame) X(av_write_frame) X(av_write_trailer) X(avformat_write_header) \
    X(av_get_audio_frame_duration) X(av_codec_get_id) X(av_codec_get_tag2) X(avcodec_open2) \
    X(avcodec_send_frame) X(avcodec_receive_packet) X(avcodec_parameters_from_context) \
    X(avcodec_parameters_copy) X(avcodec_encode_subtitle) X(avcodec_get_name) X(av_frame_alloc) \
    X(av_frame_unref) X(av_frame_ref) X(av_buffersink_get_frame_flags) \
    X(av_buffersink_set_frame_size) X(av_buffersink_get_time_base) X(av_buffersink_get_frame_rate) \
    X(av_buffersink_get_format) X(av_buffersink_get_w) X(av_buffersink_get_h) \
    X(av_buffersink_get_sample_aspect_ratio) X(av_buffersink_get_sample_rate) \
    X(av_buffersink_get_ch_layout) X(av_buffersink_get_type) X(avfilter_graph_request_oldest) \
    X(avfilter_graph_config) X(av_buffersrc_get_nb_failed_requests) X(av_bsf_alloc) X(av_bsf_init) \
    X(av_bsf_send_packet) X(av_bsf_receive_packet) X(av_bsf_free) X(av_get_picture_type_char) \
    X(av_channel_layout_copy) X(av_get_media_type_string) X(av_opt_set_dict) X(av_packet_rescale_ts) \
    /* filter graphs, decoders and the picture buffer pool */ \
    X(avfilter_graph_alloc) X(avfilter_get_by_name) X(avfilter_graph_create_filter) \
    X(avfilter_graph_alloc_filter) X(avfilter_init_str) X(avfilter_link) X(avfilter_graph_parse2) \
    X(avfilter_graph_set_auto_convert) X(av_buffersrc_add_frame_flags) X(av_strdup) X(av_opt_set_int) \
    X(avcodec_find_best_pix_fmt_of_list) X(av_pix_fmt_desc_get) X(av_frame_get_buffer) X(av_log) \
    X(av_image_fill_linesizes) X(av_image_fill_pointers) X(avcodec_align_dimensions2) X(av_buffer_create) \
    X(avcodec_default_get_buffer2) X(avcodec_send_packet) X(avcodec_receive_frame) \
    X(avcodec_decode_subtitle2) X(av_rescale) X(av_sdp_create) \
    X(avfilter_pad_get_name) \
    /* stepwise runs of the media reader and encoder, and their bitmap converters */ \
    X(avcodec_flush_buffers) X(sws_getContext) X(sws_getCachedContext) X(sws_scale) \
    X(sws_init_context) X(sws_scale_frame) \
    X(av_get_bytes_per_sample) X(av_sample_fmt_is_planar) X(av_frame_move_ref) X(av_frame_copy_props) \
    X(av_image_alloc) \
    /* the media encoder's raw streams and container writer */ \
    X(av_frame_make_writable) X(avcodec_fill_audio_frame) X(avcodec_is_open)

struct FFApi {
#define VM_FFAPI_MEMBER(name) decltype(&::name) name = nullptr;
    VM_FFAPI_FUNCTIONS(VM_FFAPI_MEMBER)
#undef VM_FFAPI_MEMBER
};

// Fills the table through a resolver. Returns "" when every name resolved and
// the library versions match, else the reason (the first missing name).
std::string ResolveFFApi(FFApi& api, void* (*resolver)(const char* name));

// The process-wide table over the loaded FFmpeg libraries, resolved on first
// use after a successful load; null (with the reason) while the libraries are
// not loaded or a name is missing.
const FFApi* GetFFApi(std::string* whyNot = nullptr);
